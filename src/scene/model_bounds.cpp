#include "scene/model_bounds.h"

#include <cmath>
#include <limits>

#include "platform/scene/node.h"
#include "scene/main_thread_check.h"

namespace orvanel {
namespace {

void fold(glm::dvec3& minimum, glm::dvec3& maximum, const glm::dvec3& corner) {
  for (int axis = 0; axis < 3; ++axis) {
    // Comparisons with NaN are false, so a NaN corner leaves the running box as it is.
    if (corner[axis] < minimum[axis]) {
      minimum[axis] = corner[axis];
    }
    if (maximum[axis] <= corner[axis]) {
      maximum[axis] = corner[axis];
    }
  }
}

}  // namespace

ModelBounds measureModelBounds(const std::vector<std::shared_ptr<sg::Node>>& startNodes,
                               const sg::Node* relativeTo, bool includesHiddenNodes) {
  const double largest = std::numeric_limits<float>::max();
  glm::dvec3 minimum(largest);
  glm::dvec3 maximum(-largest);
  bool counted = false;
  auto visit = [&](sg::Node& node) {
    if (!node.geometry()) {
      return;
    }
    if (!includesHiddenNodes && node.isHiddenInHierarchy()) {
      return;
    }
    std::optional<sg::BoundingBox> box = node.geometryBoundingBox();
    if (!box) {
      return;
    }
    glm::dmat4 toReference = node.convertTransformTo(glm::dmat4(1.0), relativeTo);
    for (const glm::dvec3& corner : box->corners()) {
      fold(minimum, maximum, glm::dvec3(toReference * glm::dvec4(corner, 1.0)));
    }
    counted = true;
  };
  for (const auto& start : startNodes) {
    if (!start || start->parent() == nullptr) {
      continue;
    }
    start->enumerateHierarchy([&](sg::Node& node, bool&) {
      requireMainThread();
      visit(node);
    });
  }
  if (!counted) {
    return ModelBounds{};
  }
  return ModelBounds{(minimum + maximum) * 0.5, maximum - minimum};
}

ModelRenderBounds renderBounds(const ModelBounds& bounds) {
  glm::vec3 center(bounds.center);
  glm::vec3 extent(bounds.extent);
  for (int axis = 0; axis < 3; ++axis) {
    if (!std::isfinite(center[axis]) || !std::isfinite(extent[axis])) {
      return ModelRenderBounds{glm::vec3(-0.5f), glm::vec3(0.5f)};
    }
  }
  return ModelRenderBounds{center - extent * 0.5f, extent * 0.5f + center};
}

}  // namespace orvanel
