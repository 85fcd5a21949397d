#pragma once

#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace orvanel::testing {

/// One axis-aligned box of an OBJ fixture, written as its own object ("o <name>").
struct ObjBox {
  std::string name;
  glm::dvec3 min{-0.5};
  glm::dvec3 max{0.5};
  std::string material;  // "usemtl" name, or empty for none
};

/// The text of an OBJ file holding the boxes (8 corners and 6 quads each), with an optional
/// "mtllib" line first.
std::string objBoxes(const std::vector<ObjBox>& boxes, const std::string& materialLibrary = {});

}  // namespace orvanel::testing
