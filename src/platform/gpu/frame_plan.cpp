#include "platform/gpu/frame_plan.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include <glm/gtc/matrix_access.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/gpu/color_space.h"
#include "platform/gpu/frame_plan_coverage.h"

namespace orvanel::gpu::detail {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The view transform: the inverse of the camera node's world position and orientation (any
// scale on the camera's ancestors is ignored so the view stays rigid).
glm::dmat4 viewMatrix(const sg::Node& cameraNode) {
  const glm::dmat4 rotation = glm::mat4_cast(cameraNode.worldOrientation());
  const glm::dmat4 translation = glm::translate(glm::dmat4(1.0), cameraNode.worldPosition());
  return glm::inverse(translation * rotation);
}

// Whether the alpha a property's image gives may be below 1: from what was recorded when the
// image was decoded (its pixels may be gone by now), its channel mapping and its factor.
bool imageHasTransparency(const sg::MaterialProperty& property) {
  const sg::MaterialImage* image = property.image();
  if (image == nullptr || !image->image) {
    return false;
  }
  if (property.imageFactor.a < 1.0) {
    return true;
  }
  const glm::dvec4 alphaFrom = glm::row(property.imageChannels, 3);
  if (alphaFrom == glm::dvec4(0.0)) {
    return property.imageOffset.a < 1.0;  // a constant alpha
  }
  if (alphaFrom == glm::dvec4(0.0, 0.0, 0.0, 1.0) && property.imageOffset.a == 0.0) {
    return image->image->hasTransparency();
  }
  return true;
}

DrawState stateFor(const sg::Material* material) {
  DrawState state;
  if (material == nullptr) {
    return state;
  }
  state.blendMode = material->blendMode;
  state.culling = material->isDoubleSided                     ? FaceCulling::none
                  : material->cullMode == sg::CullMode::front ? FaceCulling::front
                                                              : FaceCulling::back;
  state.depthTest = material->readsFromDepthBuffer;
  state.depthWrite = material->writesToDepthBuffer;
  state.wireframe = material->fillMode == sg::FillMode::lines;
  return state;
}

void addLight(FramePlan& plan, const sg::Light& light, const glm::dmat4& modelView) {
  const glm::vec3 color =
      glm::vec3(linearColor(light.color.red, light.color.green, light.color.blue, 1.0)) *
      static_cast<float>(light.intensity / 1000.0);
  if (light.type == sg::LightType::ambient) {
    plan.ambientLight += color;
    return;
  }
  LightItem item;
  item.type = light.type;
  item.color = color;
  item.position = glm::vec3(modelView * glm::dvec4(0, 0, 0, 1));
  const glm::dvec3 direction = glm::dvec3(modelView * glm::dvec4(0, 0, -1, 0));
  item.direction =
      glm::length(direction) > 0 ? glm::vec3(glm::normalize(direction)) : glm::vec3(0, 0, -1);
  const double outer = std::clamp(light.spotOuterAngle, 0.0, 180.0);
  const double inner = std::clamp(light.spotInnerAngle, 0.0, outer);
  item.cosOuter = static_cast<float>(std::cos(outer * 0.5 * kPi / 180.0));
  item.cosInner = static_cast<float>(std::cos(inner * 0.5 * kPi / 180.0));
  plan.lights.push_back(item);
}

// A billboard keeps its position and scale but faces the camera: in view space its rotation is
// the identity.
glm::dmat4 billboardModelView(const glm::dmat4& modelView, const glm::dmat4& world) {
  const glm::dvec3 scale(glm::length(glm::dvec3(world[0])), glm::length(glm::dvec3(world[1])),
                         glm::length(glm::dvec3(world[2])));
  glm::dmat4 result = glm::scale(glm::dmat4(1.0), scale);
  result[3] = modelView[3];
  return result;
}

using TransparencyCache = std::unordered_map<const sg::Material*, bool>;

void addDraws(FramePlan& plan, const sg::Node& node, const glm::dmat4& modelView,
              TransparencyCache& transparency) {
  const sg::Geometry& geometry = *node.geometry();
  if (!geometry.firstSource(sg::GeometrySemantic::vertex)) {
    return;  // nothing to place
  }
  const glm::mat4 floatModelView(modelView);
  glm::dmat3 normal = glm::dmat3(modelView);
  const double determinant = glm::determinant(normal);
  if (std::abs(determinant) > 0) {
    normal = glm::transpose(glm::inverse(normal));
  }
  // The view is a rotation, so the drawn transform mirrors exactly when the world transform does.
  const FrontFace frontFace = determinant < 0 ? FrontFace::clockwise : FrontFace::counterClockwise;
  const double depth = -modelView[3][2];
  for (std::size_t i = 0; i < geometry.elements().size(); ++i) {
    const std::shared_ptr<sg::Material> material = geometry.materialForElement(i);
    DrawItem item;
    item.node = &node;
    item.geometry = &geometry;
    item.elementIndex = i;
    item.material = material.get();
    item.modelView = floatModelView;
    item.normalMatrix = glm::mat3(normal);
    item.state = stateFor(material.get());
    item.state.frontFace = frontFace;
    item.renderingOrder = node.renderingOrder();
    if (material) {
      auto [cached, inserted] = transparency.try_emplace(material.get(), false);
      if (inserted) {
        cached->second = isTransparent(*material);
      }
      item.transparent = cached->second;
    }
    item.viewDepth = depth;
    plan.draws.push_back(item);
  }
}

}  // namespace

bool isTransparent(const sg::Material& material) {
  if (material.blendMode != sg::BlendMode::alpha) {
    return true;
  }
  if (material.alphaCutoff || material.ignoresAlpha) {
    return false;  // every fragment drawn is opaque
  }
  if (material.transparency < 1) {
    return true;
  }
  if (const sg::Color* color = material.diffuse.color(); color != nullptr && color->alpha < 1) {
    return true;
  }
  if (material.transparent.hasContents()) {
    return true;
  }
  return imageHasTransparency(material.diffuse);
}

glm::dmat4 projectionMatrix(const sg::Camera& camera, double aspect, bool reversedDepth) {
  const double n = camera.zNear;
  const double f = camera.zFar;
  glm::dmat4 p(0.0);
  if (camera.usesOrthographicProjection) {
    const double top = camera.orthographicScale;
    const double right = top * aspect;
    p[0][0] = 1.0 / right;
    p[1][1] = 1.0 / top;
    p[3][3] = 1.0;
    if (reversedDepth) {
      // z_ndc = (f − d) / (f − n) for the distance d = −z: 1 at the near plane, 0 at the far.
      p[2][2] = 1.0 / (f - n);
      p[3][2] = f / (f - n);
    } else {
      p[2][2] = -2.0 / (f - n);
      p[3][2] = -(f + n) / (f - n);
    }
    return p;
  }
  const double t = 1.0 / std::tan(camera.fieldOfView * 0.5 * kPi / 180.0);
  p[0][0] = t / aspect;
  p[1][1] = t;
  p[2][3] = -1.0;
  if (reversedDepth) {
    // z_ndc = n / (n − f) + f·n / ((f − n)·d): 1 at the near plane, 0 at the far plane. With a
    // floating-point depth buffer this spreads precision evenly over 0.001 … 10000.
    p[2][2] = n / (f - n);
    p[3][2] = f * n / (f - n);
  } else {
    p[2][2] = -(f + n) / (f - n);
    p[3][2] = -2.0 * f * n / (f - n);
  }
  return p;
}

FramePlan planFrame(const sg::Node& root, const sg::Node& cameraNode,
                    const FrameSettings& settings) {
  FramePlan plan;
  plan.width = settings.width;
  plan.height = settings.height;
  plan.reversedDepth = settings.reversedDepth;
  const sg::Camera defaultCamera;
  const sg::Camera& camera = cameraNode.camera() ? *cameraNode.camera() : defaultCamera;
  plan.orthographic = camera.usesOrthographicProjection;
  const double aspect = static_cast<double>(settings.width) / std::max(settings.height, 1);
  plan.projection = glm::mat4(projectionMatrix(camera, aspect, settings.reversedDepth));
  const glm::vec4 background = linearColor(settings.background.red, settings.background.green,
                                           settings.background.blue, settings.background.alpha);
  plan.clearColor = glm::vec4(glm::vec3(background) * background.a, background.a);

  const glm::dmat4 view = viewMatrix(cameraNode);
  const glm::dmat4 inverseView = glm::inverse(view);
  TransparencyCache transparency;
  // Depth-first over the tree with an explicit stack; each entry carries its parent's world
  // transform. Children are pushed in reverse so they are visited in order.
  struct Entry {
    const sg::Node* node;
    glm::dmat4 parentWorld;
  };
  std::vector<Entry> stack;
  if (!root.isHidden()) {
    stack.push_back({&root, glm::dmat4(1.0)});
  }
  while (!stack.empty()) {
    const Entry entry = stack.back();
    stack.pop_back();
    const sg::Node& node = *entry.node;
    glm::dmat4 world = entry.parentWorld * node.transform();
    glm::dmat4 modelView = view * world;
    if (node.hasConstraint(sg::NodeConstraint::billboard)) {
      // The turned transform is the node's world transform for its children as well.
      modelView = billboardModelView(modelView, world);
      world = inverseView * modelView;
    }
    if (node.light()) {
      addLight(plan, *node.light(), modelView);
    }
    if (node.geometry()) {
      addDraws(plan, node, modelView, transparency);
    }
    const auto& children = node.children();
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
      if (!(*child)->isHidden()) {
        stack.push_back({child->get(), world});
      }
    }
  }

  std::stable_sort(plan.draws.begin(), plan.draws.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.renderingOrder != b.renderingOrder) {
      return a.renderingOrder < b.renderingOrder;
    }
    if (a.transparent != b.transparent) {
      return !a.transparent;
    }
    if (a.transparent) {
      return a.viewDepth > b.viewDepth;
    }
    return false;
  });
  estimateCoverage(plan, settings.pieces, settings.budget);
  return plan;
}

}  // namespace orvanel::gpu::detail
