// Pictures of the interaction overlay, rendered through the library: the example model with the
// gizmo of each transform mode on the model and on the scene target and the world axes shown.
// Each handle's colour must appear where its tip or ring projects, over the model, and a
// hovered handle must show lighter. The pictures are written to the temporary folder's
// "interaction-pictures" for inspection.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gpu/offscreen_renderer.h"
#include "platform/image/png_codec.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "scene/scene_colors.h"
#include "scene/scene_controller.h"
#include "support/example_model_file.h"
#include "support/program_road_loading.h"
#include "support/stored_rendered_view.h"
#include "support/temporary_test_directory.h"

namespace orvanel {
namespace {

constexpr int kSide = 512;
using Pixel = std::array<int, 4>;

Pixel srgbBytes(const sg::Color& color) {
  return {static_cast<int>(std::lround(color.red * 255)),
          static_cast<int>(std::lround(color.green * 255)),
          static_cast<int>(std::lround(color.blue * 255)), 255};
}

bool near(const Pixel& a, const Pixel& b, int tolerance = 2) {
  for (int i = 0; i < 4; ++i) {
    if (std::abs(a[i] - b[i]) > tolerance) {
      return false;
    }
  }
  return true;
}

std::string text(const Pixel& p) {
  return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) +
         ", " + std::to_string(p[3]) + ")";
}

class InteractionPicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::loadAsTheProgramDoes(controller_, testing::writeHingedBoxGlb(directory_.path()),
                                  ModelFormat::glb);
    id_ = *controller_.selectedModelInstanceID();
    ViewerOptions options;
    options.showsWorldAxes = true;
    options.showsSelectionFrame = false;
    controller_.setCurrentOptions(options);
    controller_.setRenderedView(view_);
    // Look at the model a little from above and the side so that every axis shows.
    const ModelRenderBounds bounds = controller_.currentModelRenderBounds();
    const glm::dvec3 centre(bounds.center());
    const double size = glm::length(glm::dvec3(bounds.max - bounds.min));
    controller_.cameraNode()->setPosition(centre + glm::dvec3(1.0, 0.8, 1.5) * size);
    controller_.cameraNode()->lookAt(centre);
  }

  image::RgbaImage render(const std::string& name) {
    image::RgbaImage picture =
        renderer_.render(*controller_.scene(), *controller_.cameraNode(), kSide, kSide);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "interaction-pictures";
    std::filesystem::create_directories(folder);
    const auto png = image::encodePng(picture);
    std::ofstream(folder / (name + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return picture;
  }

  // The pixel a world point projects to through the controller's camera (square viewport).
  std::optional<std::array<int, 2>> project(const glm::dvec3& world) const {
    const sg::Node& camera = *controller_.cameraNode();
    const glm::dvec3 local =
        glm::inverse(camera.worldOrientation()) * (world - camera.worldPosition());
    if (local.z >= 0) {
      return std::nullopt;
    }
    const double f = 1.0 / std::tan(camera.camera()->fieldOfView * M_PI / 360.0);
    const double x = f * local.x / -local.z;
    const double y = f * local.y / -local.z;
    const int px = static_cast<int>(std::floor((x + 1) / 2 * kSide));
    const int py = static_cast<int>(std::floor((1 - y) / 2 * kSide));
    if (px < 0 || py < 0 || px >= kSide || py >= kSide) {
      return std::nullopt;
    }
    return std::array<int, 2>{px, py};
  }

  static Pixel at(const image::RgbaImage& image, const std::array<int, 2>& p) {
    const std::uint8_t* bytes = image.pixel(p[0], p[1]);
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
  }

  // True when some pixel within one pixel of the projection of `world` shows `color`.
  bool shows(const image::RgbaImage& image, const glm::dvec3& world, const Pixel& color) const {
    const auto centre = project(world);
    if (!centre) {
      return false;
    }
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const std::array<int, 2> p{(*centre)[0] + dx, (*centre)[1] + dy};
        if (p[0] >= 0 && p[1] >= 0 && p[0] < kSide && p[1] < kSide && near(at(image, p), color)) {
          return true;
        }
      }
    }
    return false;
  }

  std::shared_ptr<sg::Node> handle(const GizmoHandle& h) const {
    return controller_.transformGizmo().contentNode()->childNode(
        ViewportTransformGizmo::nodeName(h), false);
  }

  static Pixel axisColor(ViewportAxis axis) {
    switch (axis) {
      case ViewportAxis::x:
        return srgbBytes(sceneColor(image::NamedColor::systemRed));
      case ViewportAxis::y:
        return srgbBytes(sceneColor(image::NamedColor::systemGreen));
      case ViewportAxis::z:
        return srgbBytes(sceneColor(image::NamedColor::systemBlue));
    }
    return {};
  }

  // Each axis's handle shows its colour at the centre of its tip (move, scale) or somewhere on
  // its ring (rotate).
  void expectHandleColors(const image::RgbaImage& picture, ViewportInteractionMode mode) {
    for (ViewportAxis axis : kAllViewportAxes) {
      SCOPED_TRACE(std::string(rawValue(axis)));
      const Pixel color = axisColor(axis);
      if (mode == ViewportInteractionMode::rotate) {
        const auto ring = handle(GizmoHandle::rotate(axis));
        ASSERT_TRUE(ring);
        int hits = 0;
        for (int step = 0; step < 8; ++step) {
          const double angle = (step + 0.5) * M_PI / 4;
          const glm::dvec3 onRing(0.88 * std::cos(angle), 0, 0.88 * std::sin(angle));
          hits += shows(picture, glm::dvec3(ring->worldTransform() * glm::dvec4(onRing, 1)), color);
        }
        EXPECT_GE(hits, 4);
        continue;
      }
      const GizmoHandle grip = mode == ViewportInteractionMode::move ? GizmoHandle::move(axis)
                                                                     : GizmoHandle::scale(axis);
      const auto node = handle(grip);
      ASSERT_TRUE(node);
      const glm::dvec3 tip = node->children()[1]->worldPosition();
      const auto p = project(tip);
      ASSERT_TRUE(p);
      EXPECT_TRUE(shows(picture, tip, color)) << "found " << text(at(picture, *p));
    }
  }

  testing::TemporaryTestDirectory directory_;
  SceneController controller_;
  std::shared_ptr<testing::StoredRenderedView> view_ =
      std::make_shared<testing::StoredRenderedView>(nullptr, kSide);
  gpu::OffscreenRenderer renderer_;
  std::string id_;
};

TEST_F(InteractionPicturesTest, EachModeOnModelAndSceneTargets) {
  controller_.interaction().setMode(ViewportInteractionMode::camera);
  controller_.rebuildViewportOverlays();
  const image::RgbaImage plain = render("camera-world-axes");
  const Pixel background = at(plain, {0, 0});

  const ViewportInteractionMode modes[] = {ViewportInteractionMode::move,
                                           ViewportInteractionMode::rotate,
                                           ViewportInteractionMode::scale};
  for (const bool sceneTarget : {false, true}) {
    controller_.setTransformTarget(sceneTarget ? ViewportTransformTarget::scene()
                                               : ViewportTransformTarget::model(id_));
    for (ViewportInteractionMode mode : modes) {
      const std::string name = std::string(rawValue(mode)) + (sceneTarget ? "-scene" : "-model");
      SCOPED_TRACE(name);
      controller_.interaction().setMode(mode);
      controller_.rebuildViewportOverlays();
      const image::RgbaImage picture = render(name);
      expectHandleColors(picture, mode);

      // Over the model: where the model covers the gizmo's centre in the plain picture, the
      // gizmo's own colour shows (the uniform box is white; the move arrows and rings leave
      // their pivot open, so look along the y shaft or ring instead).
      glm::dvec3 probe;
      Pixel expected;
      if (mode == ViewportInteractionMode::scale) {
        probe = controller_.transformGizmo().contentNode()->worldPosition();
        expected = {255, 255, 255, 255};
      } else if (mode == ViewportInteractionMode::move) {
        probe = handle(GizmoHandle::move(ViewportAxis::y))->children()[0]->worldPosition();
        expected = axisColor(ViewportAxis::y);
      } else {
        continue;  // the rings lie partly outside the model; their colours are checked above
      }
      const auto p = project(probe);
      ASSERT_TRUE(p);
      EXPECT_FALSE(near(at(plain, *p), background, 0)) << "the model does not cover the probe";
      EXPECT_TRUE(shows(picture, probe, expected)) << "found " << text(at(picture, *p));
    }
  }
}

TEST_F(InteractionPicturesTest, WorldAxesShowTheirColoursAtTheirTips) {
  controller_.rebuildViewportOverlays();
  const image::RgbaImage picture = render("world-axes");
  auto axes = controller_.transformGizmo().rootNode()->childNode("__OrvanelWorldAxes", false);
  ASSERT_TRUE(axes);
  for (ViewportAxis axis : kAllViewportAxes) {
    const auto axisNode = axes->children()[static_cast<std::size_t>(axis) * 2];
    // Just below the cone's centre, where the cone is wide enough to cover a pixel.
    const glm::dvec3 cone = axisNode->children()[1]->worldPosition();
    EXPECT_TRUE(shows(picture, cone, axisColor(axis))) << rawValue(axis);
  }
}

TEST_F(InteractionPicturesTest, LabelsShowFacingTheCamera) {
  controller_.rebuildViewportOverlays();
  const image::RgbaImage axesOnly = render("world-axes");
  controller_.interaction().setMode(ViewportInteractionMode::move);
  controller_.rebuildViewportOverlays();
  const image::RgbaImage picture = render("move-model");
  // A label is set from its origin rightwards and upwards; facing the camera, its letter (0.17
  // units, 12.6 points tall here) fills part of the square above and right of the origin.
  const auto countIn = [](const image::RgbaImage& image, std::array<int, 2> origin,
                          const Pixel& color) {
    int count = 0;
    for (int y = std::max(origin[1] - 14, 0); y <= origin[1]; ++y) {
      for (int x = origin[0]; x <= std::min(origin[0] + 14, kSide - 1); ++x) {
        count += near(at(image, {x, y}), color) ? 1 : 0;
      }
    }
    return count;
  };
  for (ViewportAxis axis : kAllViewportAxes) {
    const auto& label = controller_.transformGizmo()
                            .contentNode()
                            ->children()[static_cast<std::size_t>(axis) * 2 + 1];
    ASSERT_TRUE(label->hasConstraint(sg::NodeConstraint::billboard));
    const auto origin = project(label->worldPosition());
    ASSERT_TRUE(origin);
    const int withLabel = countIn(picture, *origin, axisColor(axis));
    const int without = countIn(axesOnly, *origin, axisColor(axis));
    EXPECT_GE(withLabel - without, 20) << rawValue(axis) << ": " << withLabel << " vs " << without;
  }
}

TEST_F(InteractionPicturesTest, HoveredHandleIsLighter) {
  controller_.interaction().setMode(ViewportInteractionMode::move);
  controller_.rebuildViewportOverlays();
  const glm::dvec3 tip = handle(GizmoHandle::move(ViewportAxis::x))->children()[1]->worldPosition();
  const auto p = project(tip);
  ASSERT_TRUE(p);
  const image::RgbaImage plain = render("move-model");
  controller_.interaction().setFocusedGizmoAxis(ViewportAxis::x);
  const image::RgbaImage hovered = render("move-model-hovered-x");

  const Pixel base = axisColor(ViewportAxis::x);
  // 28 % of the way to white.
  const Pixel lighter{255, static_cast<int>(std::lround(59 + (255 - 59) * 0.28)),
                      static_cast<int>(std::lround(48 + (255 - 48) * 0.28)), 255};
  EXPECT_TRUE(shows(plain, tip, base)) << text(at(plain, *p));
  EXPECT_TRUE(shows(hovered, tip, lighter)) << text(at(hovered, *p));
  // The other handles keep their colours.
  const glm::dvec3 yTip =
      handle(GizmoHandle::move(ViewportAxis::y))->children()[1]->worldPosition();
  EXPECT_TRUE(shows(hovered, yTip, axisColor(ViewportAxis::y)));
}

}  // namespace
}  // namespace orvanel
