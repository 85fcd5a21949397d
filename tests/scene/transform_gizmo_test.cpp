// The transform gizmo on its own: handle building, appearances, world axes, screen scale and
// the sanitising of placements.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/scene/material.h"
#include "platform/scene/node.h"
#include "scene/scene_colors.h"
#include "scene/transform_gizmo_solver.h"
#include "scene/viewport_transform_gizmo.h"

namespace orvanel {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

std::vector<std::string> childNames(const sg::Node& node) {
  std::vector<std::string> names;
  for (const auto& child : node.children()) {
    names.push_back(child->name().value_or("<unnamed>"));
  }
  return names;
}

sg::Color blended(image::NamedColor color, double fraction) {
  const sg::Color base = sceneColor(color);
  const auto mix = [fraction](double c) { return c * (1.0 - fraction) + fraction; };
  return sg::Color{{mix(base.red), mix(base.green), mix(base.blue), mix(base.alpha)}};
}

const sg::Color& diffuseOf(const ViewportTransformGizmo& gizmo, const GizmoHandle& handle) {
  return *gizmo.appearances().at(handle).material->diffuse.color();
}

TEST(TransformGizmoTest, ConstructionHoldsOnlyTheContentNode) {
  ViewportTransformGizmo gizmo;
  EXPECT_TRUE(gizmo.rootNode()->hasName("__OrvanelInteractionOverlay"));
  ASSERT_EQ(gizmo.rootNode()->children().size(), 1u);
  EXPECT_EQ(gizmo.rootNode()->children()[0], gizmo.contentNode());
  EXPECT_TRUE(gizmo.contentNode()->hasName("__OrvanelTransformGizmoContent"));
  EXPECT_TRUE(gizmo.contentNode()->children().empty());
  EXPECT_EQ(gizmo.rootNode()->renderingOrder(), 100000);
  EXPECT_EQ(gizmo.contentNode()->renderingOrder(), 100000);
  EXPECT_TRUE(gizmo.appearances().empty());
  EXPECT_FALSE(gizmo.hoveredHandle());
  EXPECT_FALSE(gizmo.activeHandle());
}

TEST(TransformGizmoTest, ScaleHandlesComeInAxisOrderWithTheUniformBoxLast) {
  ViewportTransformGizmo gizmo;
  gizmo.buildScaleHandles();
  EXPECT_EQ(
      childNames(*gizmo.contentNode()),
      (std::vector<std::string>{"__OrvanelGizmoHandle.scale.x", "__OrvanelGizmoHandle.scale.x",
                                "__OrvanelGizmoHandle.scale.y", "__OrvanelGizmoHandle.scale.y",
                                "__OrvanelGizmoHandle.scale.z", "__OrvanelGizmoHandle.scale.z",
                                "__OrvanelGizmoHandle.scale.uniform"}));
  EXPECT_EQ(gizmo.appearances().size(), 4u);
  const auto& children = gizmo.contentNode()->children();
  // Handle nodes hold shaft and end box; labels face the camera at 1.24 along their axis.
  EXPECT_EQ(children[0]->children().size(), 2u);
  EXPECT_TRUE(children[1]->hasConstraint(sg::NodeConstraint::billboard));
  EXPECT_EQ(children[1]->position(), glm::dvec3(1.24f, 0, 0));
  EXPECT_EQ(children[3]->position(), glm::dvec3(0, 1.24f, 0));
  EXPECT_EQ(children[1]->scale(), glm::dvec3(0.17f));
  EXPECT_EQ(children[0]->children()[1]->position(), glm::dvec3(0, 1.0, 0));
  EXPECT_EQ(gizmo.appearances().at(GizmoHandle::uniformScale()).baseColor,
            sceneColor(image::NamedColor::white));
  EXPECT_TRUE(children[6]->geometry());
  EXPECT_EQ(children[6]->position(), glm::dvec3(0.0));
  // The label and both geometries of an axis share the handle's one material.
  const auto material = gizmo.appearances().at(GizmoHandle::scale(ViewportAxis::y)).material;
  EXPECT_EQ(children[3]->geometry()->materials()[0], material);
  for (const auto& part : children[2]->children()) {
    EXPECT_EQ(part->geometry()->materials()[0], material);
  }
}

TEST(TransformGizmoTest, MoveHandlesPointAlongTheirAxesWithDrawOverSettings) {
  ViewportTransformGizmo gizmo;
  gizmo.buildMoveHandles();
  const auto& children = gizmo.contentNode()->children();
  ASSERT_EQ(children.size(), 6u);
  const glm::dvec3 expected[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int axis = 0; axis < 3; ++axis) {
    const auto& handle = children[axis * 2];
    const glm::dvec3 tipDirection = handle->orientation() * glm::dvec3(0, 1, 0);
    EXPECT_NEAR(glm::distance(tipDirection, expected[axis]), 0.0, 1e-6) << axis;
    ASSERT_EQ(handle->children().size(), 2u);
    EXPECT_EQ(handle->children()[0]->position().y, 0.54);
    EXPECT_EQ(handle->children()[1]->position().y, 1.02);
    EXPECT_EQ(children[axis * 2 + 1]->position(), expected[axis] * double(1.28f));
  }
  // Every node of every handle: drawn last, bit 30 alone, no shadow, in a material that shows
  // over the model.
  for (const auto& top : children) {
    std::vector<std::shared_ptr<sg::Node>> nodes{top};
    nodes.insert(nodes.end(), top->children().begin(), top->children().end());
    for (const auto& node : nodes) {
      EXPECT_EQ(node->renderingOrder(), 100000);
      EXPECT_EQ(node->categoryBitMask(), 0x40000000u);
      EXPECT_FALSE(node->castsShadow());
      EXPECT_EQ(node->name(), top->name());
      if (node->geometry()) {
        const sg::Material& material = *node->geometry()->materials()[0];
        EXPECT_EQ(material.lightingModel, sg::LightingModel::constant);
        EXPECT_TRUE(material.isDoubleSided);
        EXPECT_FALSE(material.readsFromDepthBuffer);
        EXPECT_FALSE(material.writesToDepthBuffer);
        EXPECT_EQ(material.blendMode, sg::BlendMode::alpha);
      }
    }
  }
}

TEST(TransformGizmoTest, OneRotationRingAndClearLeavesWorldAxes) {
  ViewportTransformGizmo gizmo;
  gizmo.rootNode()->addChild(ViewportTransformGizmo::worldAxesNode(1.0f));
  gizmo.buildRotationHandle(ViewportAxis::y);
  EXPECT_EQ(
      childNames(*gizmo.contentNode()),
      (std::vector<std::string>{"__OrvanelGizmoHandle.rotate.y", "__OrvanelGizmoHandle.rotate.y"}));
  ASSERT_EQ(gizmo.appearances().size(), 1u);
  EXPECT_EQ(gizmo.appearances().begin()->first, GizmoHandle::rotate(ViewportAxis::y));

  gizmo.setHovered(GizmoHandle::rotate(ViewportAxis::y));
  gizmo.setActive(GizmoHandle::rotate(ViewportAxis::y));
  gizmo.clear();
  EXPECT_TRUE(gizmo.contentNode()->children().empty());
  EXPECT_TRUE(gizmo.appearances().empty());
  EXPECT_FALSE(gizmo.hoveredHandle());
  EXPECT_FALSE(gizmo.activeHandle());
  EXPECT_EQ(gizmo.rootNode()->children().size(), 2u);  // content and world axes
}

TEST(TransformGizmoTest, HoverAndActiveColours) {
  ViewportTransformGizmo gizmo;
  gizmo.buildMoveHandles();
  gizmo.updateAppearances();
  const GizmoHandle x = GizmoHandle::move(ViewportAxis::x);
  const GizmoHandle y = GizmoHandle::move(ViewportAxis::y);
  const GizmoHandle notBuilt = GizmoHandle::rotate(ViewportAxis::x);

  // A handle that is not built is no hover: nothing changes while nothing is hovered...
  auto& xMaterial = *gizmo.appearances().at(x).material;
  xMaterial.diffuse.contents = sg::Color::black();  // would be repainted by a recolouring
  gizmo.setHovered(notBuilt);
  EXPECT_FALSE(gizmo.hoveredHandle());
  EXPECT_EQ(*xMaterial.diffuse.color(), sg::Color::black());

  gizmo.setHovered(y);
  EXPECT_EQ(diffuseOf(gizmo, y), blended(image::NamedColor::systemGreen, 0.28));
  EXPECT_EQ(diffuseOf(gizmo, x), sceneColor(image::NamedColor::systemRed));
  // ...and clears the hover, with a recolouring, while another handle is hovered.
  gizmo.setHovered(notBuilt);
  EXPECT_FALSE(gizmo.hoveredHandle());
  EXPECT_EQ(diffuseOf(gizmo, y), sceneColor(image::NamedColor::systemGreen));

  // Active wins over hovered.
  gizmo.setHovered(x);
  gizmo.setActive(x);
  EXPECT_EQ(diffuseOf(gizmo, x), blended(image::NamedColor::systemRed, 0.58));
  EXPECT_EQ(*xMaterial.emission.color(), blended(image::NamedColor::systemRed, 0.58));
  EXPECT_EQ(xMaterial.emission.intensity, 1.35);
  gizmo.setActive(std::nullopt);
  EXPECT_EQ(diffuseOf(gizmo, x), blended(image::NamedColor::systemRed, 0.28));
  EXPECT_EQ(xMaterial.emission.intensity, 1.0);
}

TEST(TransformGizmoTest, WorldAxesSizes) {
  struct Case {
    float extent;
    double length, radius, tip, labelScale;
  };
  const Case cases[] = {
      {0.0f, 0.01, 0.0005, 0.004, 0.005},    {3.0f, 3.0, 0.0075, 0.075, 0.24},
      {-3.0f, 3.0, 0.0075, 0.075, 0.24},     {kNaN, 1.0, 0.0025, 0.025, 0.08},
      {kInfinity, 1.0, 0.0025, 0.025, 0.08}, {-kInfinity, 1.0, 0.0025, 0.025, 0.08},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extent);
    auto axes = ViewportTransformGizmo::worldAxesNode(c.extent);
    EXPECT_TRUE(axes->hasName("__OrvanelWorldAxes"));
    EXPECT_EQ(axes->renderingOrder(), 99990);
    EXPECT_EQ(axes->categoryBitMask(), 0x20000000u);
    EXPECT_EQ(childNames(*axes),
              (std::vector<std::string>{"__OrvanelWorldAxis.x", "__OrvanelWorldAxis.x",
                                        "__OrvanelWorldAxis.y", "__OrvanelWorldAxis.y",
                                        "__OrvanelWorldAxis.z", "__OrvanelWorldAxis.z"}));
    const auto& yAxis = axes->children()[2];
    const auto& yLabel = axes->children()[3];
    ASSERT_EQ(yAxis->children().size(), 2u);
    const auto line = yAxis->children()[0]->geometryBoundingBox()->extent();
    const auto cone = yAxis->children()[1]->geometryBoundingBox()->extent();
    EXPECT_NEAR(line.y, 2 * c.length, 1e-6);
    EXPECT_NEAR(line.x, 2 * c.radius, 1e-6);
    EXPECT_NEAR(cone.y, c.tip, 1e-6);
    EXPECT_NEAR(cone.x, 2 * 3.2 * c.radius, 1e-6);
    EXPECT_NEAR(yAxis->children()[1]->position().y, c.length, 1e-6);
    EXPECT_NEAR(yLabel->position().y, c.length + c.tip, 1e-6);
    EXPECT_NEAR(yLabel->scale().x, c.labelScale, 1e-7);
    EXPECT_TRUE(yLabel->hasConstraint(sg::NodeConstraint::billboard));
    for (const auto& node : {yAxis, yAxis->children()[0], yLabel}) {
      EXPECT_EQ(node->renderingOrder(), 99990);
      EXPECT_EQ(node->categoryBitMask(), 0x20000000u);
      EXPECT_FALSE(node->castsShadow());
    }
    // One material per axis for line, cone and label.
    EXPECT_EQ(yAxis->children()[0]->geometry()->materials()[0], yLabel->geometry()->materials()[0]);
  }
}

std::shared_ptr<sg::Node> cameraNode(bool orthographic, double scaleOrFov,
                                     const glm::dvec3& position) {
  auto node = sg::Node::make();
  auto camera = sg::Camera::make();
  camera->usesOrthographicProjection = orthographic;
  camera->orthographicScale = scaleOrFov;
  camera->fieldOfView = scaleOrFov;
  node->setCamera(camera);
  node->setPosition(position);
  return node;
}

TEST(TransformGizmoTest, ScreenScaleKeepsSeventyFourPointsPerUnit) {
  ViewportTransformGizmo gizmo;
  gizmo.updateScreenScale(*cameraNode(true, 5.0, {0, 0, 10}), 740.0);
  EXPECT_EQ(gizmo.contentNode()->scale(), glm::dvec3(1.0));

  // A perspective camera 10 units away with a 90-degree view, 740 points high: 20 / 740 × 74.
  gizmo.updateScreenScale(*cameraNode(false, 90.0, {0, 0, 10}), 740.0);
  EXPECT_NEAR(gizmo.contentNode()->scale().x, 2.0, 1e-5);

  // Standing on the gizmo: the distance floor keeps the scale finite and positive.
  gizmo.updateScreenScale(*cameraNode(false, 90.0, {0, 0, 0}), 740.0);
  EXPECT_NEAR(gizmo.contentNode()->scale().x, 0.002 / 740.0 * 74.0, 1e-9);
  EXPECT_GT(gizmo.contentNode()->scale().x, 0.0);
}

TEST(TransformGizmoTest, UnusableScreenScaleInputsKeepThePreviousScale) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::shared_ptr<sg::Node> camera;
    double height;
  };
  const Case cases[] = {
      {"zero height", cameraNode(false, 45, {0, 0, 5}), 0.0},
      {"negative height", cameraNode(false, 45, {0, 0, 5}), -10.0},
      {"NaN height", cameraNode(false, 45, {0, 0, 5}), nan},
      {"infinite height", cameraNode(false, 45, {0, 0, 5}), infinity},
      {"height beyond float", cameraNode(false, 45, {0, 0, 5}), 1e300},
      {"no camera", sg::Node::make(), 500.0},
      {"NaN camera position", cameraNode(false, 45, {nan, 0, 5}), 500.0},
      {"infinite distance", cameraNode(false, 45, {1e300, 0, 5}), 500.0},
      {"NaN field of view", cameraNode(false, nan, {0, 0, 5}), 500.0},
      {"zero orthographic scale", cameraNode(true, 0.0, {0, 0, 5}), 500.0},
      {"NaN orthographic scale", cameraNode(true, nan, {0, 0, 5}), 500.0},
  };
  for (const Case& c : cases) {
    ViewportTransformGizmo gizmo;
    gizmo.contentNode()->setScale(glm::dvec3(3.0));
    gizmo.updateScreenScale(*c.camera, c.height);
    EXPECT_EQ(gizmo.contentNode()->scale(), glm::dvec3(3.0)) << c.name;
  }
  // A field of view outside 1 ... 179 degrees is clamped, not refused.
  ViewportTransformGizmo gizmo;
  gizmo.updateScreenScale(*cameraNode(false, 500.0, {0, 0, 1}), 74.0);
  EXPECT_NEAR(gizmo.contentNode()->scale().x, 2.0 * std::tan(179.0 * M_PI / 360.0), 1e-2);
}

TEST(TransformGizmoTest, OrthographicScreenScaleNeedsPositiveFiniteArguments) {
  EXPECT_FLOAT_EQ(*TransformGizmoSolver::orthographicScreenScale(10.0f, 740.0f, 74.0f), 1.0f);
  const float bad[] = {0.0f, -1.0f, kInfinity, -kInfinity, kNaN};
  for (float value : bad) {
    EXPECT_FALSE(TransformGizmoSolver::orthographicScreenScale(value, 740.0f, 74.0f)) << value;
    EXPECT_FALSE(TransformGizmoSolver::orthographicScreenScale(10.0f, value, 74.0f)) << value;
    EXPECT_FALSE(TransformGizmoSolver::orthographicScreenScale(10.0f, 740.0f, value)) << value;
  }
  // A result that overflows or underflows is no scale either.
  EXPECT_FALSE(TransformGizmoSolver::orthographicScreenScale(3e38f, 1e-30f, 74.0f));
  EXPECT_FALSE(TransformGizmoSolver::orthographicScreenScale(1e-45f, 1e30f, 1e-10f));
}

TEST(TransformGizmoTest, SanitisedPlacement) {
  const glm::quat identity(1, 0, 0, 0);
  struct Case {
    glm::quat in;  // (w, x, y, z)
    glm::quat out;
  };
  const Case cases[] = {
      {glm::quat(0, 0, 0, 0), identity},
      {glm::quat(2, 0, 0, 0), identity},
      {glm::quat(4, 0, 3, 0), glm::quat(0.8f, 0, 0.6f, 0)},
      {glm::quat(kNaN, 0, 0, 0), identity},
      {glm::quat(1, kInfinity, 0, 0), identity},
      {glm::quat(1e-4f, 1e-4f, 1e-4f, 1e-4f), identity},  // squared length below 2^-23
      {glm::quat(2e19f, 2e19f, 0, 0), identity},          // squared length overflows
  };
  for (const Case& c : cases) {
    const glm::quat q = ViewportTransformGizmo::sanitizedOrientation(c.in);
    EXPECT_EQ(q, c.out) << c.in.w << " " << c.in.x << " " << c.in.y << " " << c.in.z;
  }
  EXPECT_EQ(ViewportTransformGizmo::sanitizedPosition({1, 2, 3}), glm::vec3(1, 2, 3));
  EXPECT_EQ(ViewportTransformGizmo::sanitizedPosition({1, kNaN, 3}), glm::vec3(0));
  EXPECT_EQ(ViewportTransformGizmo::sanitizedPosition({kInfinity, 2, 3}), glm::vec3(0));
}

}  // namespace
}  // namespace orvanel
