/*
 * Writes axis-aligned boxes as Wavefront OBJ text. Each box becomes an object with eight vertices,
 * its optional material and six quad faces, whose indices are offset by the vertices already
 * written.
 */
#include "support/obj_box_writer.h"

#include <sstream>

namespace orvanel::testing {

std::string objBoxes(const std::vector<ObjBox>& boxes, const std::string& materialLibrary) {
  std::ostringstream out;
  // 17 significant digits so each double reads back exactly.
  out.precision(17);
  if (!materialLibrary.empty()) {
    out << "mtllib " << materialLibrary << "\n";
  }
  // OBJ vertex indices are 1-based and shared across objects. Each box adds 8, so the second box's
  // corner 0 is index 9.
  int base = 1;
  for (const ObjBox& box : boxes) {
    out << "o " << box.name << "\n";
    // The bits of i pick the max side per axis, matching the face table's corner numbers.
    for (int i = 0; i < 8; ++i) {
      out << "v " << ((i & 1) ? box.max.x : box.min.x) << " " << ((i & 2) ? box.max.y : box.min.y)
          << " " << ((i & 4) ? box.max.z : box.min.z) << "\n";
    }
    if (!box.material.empty()) {
      out << "usemtl " << box.material << "\n";
    }
    // Corner index bits: 1 = x max, 2 = y max, 4 = z max; faces wound outwards.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& face : faces) {
      out << "f";
      for (int corner : face) {
        out << " " << base + corner;
      }
      out << "\n";
    }
    base += 8;
  }
  return out.str();
}

}  // namespace orvanel::testing
