/*
 * Builds an immutable per-vertex attribute, either over its own float vector or over floats in
 * memory an owner keeps alive. It refuses shapes that are not whole vectors of 1 to 4 components.
 */
#include "platform/scene/geometry_source.h"

#include <string>

#include "platform/scene/scene_graph_error.h"

namespace orvanel::sg {

// data_ precedes view_ among the members, so view_ spans the vector after it has been moved in.
GeometrySource::GeometrySource(GeometrySemantic semantic, int componentsPerVector,
                               std::vector<float> data, int setIndex)
    : semantic_(semantic),
      componentsPerVector_(componentsPerVector),
      setIndex_(setIndex),
      data_(std::move(data)),
      view_(data_) {
  checkShape();
}

GeometrySource::GeometrySource(GeometrySemantic semantic, int componentsPerVector,
                               std::shared_ptr<const void> owner, std::span<const float> data,
                               int setIndex)
    : semantic_(semantic),
      componentsPerVector_(componentsPerVector),
      setIndex_(setIndex),
      owner_(std::move(owner)),
      view_(data) {
  checkShape();
}

void GeometrySource::checkShape() const {
  // Checked first, since the modulo below would divide by zero for 0 components.
  if (componentsPerVector_ < 1 || componentsPerVector_ > 4) {
    throw SceneGraphError("A geometry source must have 1 to 4 components per vector, not " +
                          std::to_string(componentsPerVector_) + ".");
  }
  // 9 floats with 3 components pass; 10 floats are refused.
  if (view_.size() % static_cast<std::size_t>(componentsPerVector_) != 0) {
    throw SceneGraphError("Geometry source data of " + std::to_string(view_.size()) +
                          " floats is not a whole number of " +
                          std::to_string(componentsPerVector_) + "-component vectors.");
  }
}

}  // namespace orvanel::sg
