#pragma once

#include <cstdint>
#include <vector>

#include "platform/memory/large_array_allocator.h"

namespace orvanel::import::fbx {

/// A per-corner mesh attribute: a table of values and, for every polygon corner of the mesh,
/// the index of its value. `exists` is false when the mesh does not carry the attribute. Both
/// arrays are decoded or computed in place, so they are not zero-filled when they are sized.
template <typename T>
struct VertexAttribute {
  bool exists = false;
  memory::LargeArray<T> values;
  memory::LargeArray<std::uint32_t> indices;

  /// The value at mesh corner `corner`; callers check `exists` first.
  const T& operator[](std::size_t corner) const { return values[indices[corner]]; }
};

}  // namespace orvanel::import::fbx
