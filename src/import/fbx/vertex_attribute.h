#pragma once

#include <cstdint>
#include <vector>

namespace orvanel::fbx {

/// A per-corner mesh attribute: a table of values and, for every polygon corner of the mesh,
/// the index of its value. `exists` is false when the mesh does not carry the attribute.
template <typename T>
struct VertexAttribute {
  bool exists = false;
  std::vector<T> values;
  std::vector<std::uint32_t> indices;

  /// The value at mesh corner `corner`; callers check `exists` first.
  const T& operator[](std::size_t corner) const { return values[indices[corner]]; }
};

}  // namespace orvanel::fbx
