#include "parts/listed_local_transform.h"

#include "parts/rigid_local_transform_analyzer.h"

namespace orvanel {

ListedModelLocalTransform listedLocalTransform(const glm::mat4& matrix,
                                               const std::optional<RigidLocalTRS>& decomposition) {
  ListedModelLocalTransform result;
  if (RigidLocalTransformAnalyzer::matrixIsFinite(matrix)) {
    std::array<double, 16> elements{};
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 4; ++r) {
        elements[static_cast<std::size_t>(c * 4 + r)] = static_cast<double>(matrix[c][r]);
      }
    }
    result.columnMajorMatrix = elements;
  }
  if (decomposition) {
    const RigidLocalTRS& split = *decomposition;
    result.translation =
        ListedModelVector3{split.translation.x, split.translation.y, split.translation.z};
    result.rotation = ListedModelQuaternion{split.orientation.x, split.orientation.y,
                                            split.orientation.z, split.orientation.w};
    result.scale = ListedModelVector3{split.scale.x, split.scale.y, split.scale.z};
  }
  return result;
}

}  // namespace orvanel
