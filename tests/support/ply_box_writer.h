#pragma once

#include <string>

#include <glm/vec3.hpp>

namespace orvanel::testing {

/// The text of an ASCII PLY file holding one axis-aligned box: 8 vertices and 6 quads.
std::string plyBox(const glm::dvec3& min = glm::dvec3(-0.5),
                   const glm::dvec3& max = glm::dvec3(0.5));

}  // namespace orvanel::testing
