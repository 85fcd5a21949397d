#include "support/ply_box_writer.h"

#include <sstream>

namespace orvanel::testing {

std::string plyBox(const glm::dvec3& min, const glm::dvec3& max) {
  std::ostringstream out;
  out.precision(17);
  out << "ply\nformat ascii 1.0\nelement vertex 8\nproperty float x\nproperty float y\n"
         "property float z\nelement face 6\nproperty list uchar int vertex_indices\nend_header\n";
  for (int i = 0; i < 8; ++i) {
    out << ((i & 1) ? max.x : min.x) << " " << ((i & 2) ? max.y : min.y) << " "
        << ((i & 4) ? max.z : min.z) << "\n";
  }
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                           {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& face : faces) {
    out << "4 " << face[0] << " " << face[1] << " " << face[2] << " " << face[3] << "\n";
  }
  return out.str();
}

}  // namespace orvanel::testing
