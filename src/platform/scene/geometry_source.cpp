#include "platform/scene/geometry_source.h"

#include <string>

#include "platform/scene/scene_graph_error.h"

namespace orvanel::sg {

GeometrySource::GeometrySource(GeometrySemantic semantic, int componentsPerVector,
                               std::vector<float> data, int setIndex)
    : semantic_(semantic),
      componentsPerVector_(componentsPerVector),
      setIndex_(setIndex),
      data_(std::move(data)) {
  if (componentsPerVector < 1 || componentsPerVector > 4) {
    throw SceneGraphError("A geometry source must have 1 to 4 components per vector, not " +
                          std::to_string(componentsPerVector) + ".");
  }
  if (data_.size() % static_cast<std::size_t>(componentsPerVector) != 0) {
    throw SceneGraphError("Geometry source data of " + std::to_string(data_.size()) +
                          " floats is not a whole number of " +
                          std::to_string(componentsPerVector) + "-component vectors.");
  }
}

}  // namespace orvanel::sg
