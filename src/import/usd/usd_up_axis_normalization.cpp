/*
 * Turns a +Z-up USD scene upright. It moves the root's children under a single node rotated −90°
 * about X and sets the scene's up axis to +Y. Other formats, scenes without an up axis, and any
 * other axis are left as they are.
 */
#include "import/usd/usd_up_axis_normalization.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/scene/node.h"
#include "platform/scene/scene.h"

namespace orvanel::import::usd {

bool isUsdFormat(ModelFormat format) {
  return format == ModelFormat::usd || format == ModelFormat::usda || format == ModelFormat::usdc ||
         format == ModelFormat::usdz;
}

bool UsdUpAxisNormalization::applyIfNeeded(sg::Scene& scene, ModelFormat format) {
  if (!isUsdFormat(format)) {
    return false;
  }
  std::optional<glm::dvec3> upAxis = scene.upAxis();
  if (!upAxis) {
    return false;
  }
  // The axis is narrowed to float before it is measured. The test is written as !(length > …) so
  // that a NaN length also returns false.
  glm::vec3 up(*upAxis);
  float length = std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z);
  if (!std::isfinite(length) || !(length > 0.000001f)) {
    return false;
  }
  // Example: (0, 0, 2) has length 2 and z/length 1, so it is turned. (0, 0.1, 1) gives about 0.995
  // and stays, as does −Z.
  if (!(up.z / length > 0.9999f)) {
    return false;  // only +Z is turned
  }
  auto normalization = sg::Node::make("__OrvanelAxisNormalization");
  // −90° about X: takes +Z to +Y.
  normalization->setFloatOrientation(glm::quat(0.7071068f, -0.70710677f, 0.0f, 0.0f));
  // All children are detached first, so afterwards the root holds the normalization node as its
  // only child, with the old children beneath it in their former order.
  for (const auto& child : scene.rootNode()->removeAllChildren()) {
    normalization->addChild(child);
  }
  scene.rootNode()->addChild(normalization);
  scene.setUpAxis(glm::dvec3(0.0, 1.0, 0.0));
  return true;
}

}  // namespace orvanel::import::usd
