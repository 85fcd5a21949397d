#pragma once

#include <cstdint>
#include <vector>

namespace tinygltf {
class Model;
}

namespace orvanel::detail {

/// Reads glTF accessors into plain arrays, checking every byte against its buffer: strides,
/// offsets, counts and sparse substitutions. Throws GltfConversionError for anything that does
/// not fit.
class GltfAccessorReader {
 public:
  explicit GltfAccessorReader(const tinygltf::Model& model) : model_(model) {}

  /// The number of elements of the accessor.
  std::size_t count(int accessor) const;
  /// The number of components per element (1 for SCALAR ... 16 for MAT4).
  int components(int accessor) const;

  /// Every element as 32-bit floats, `components(accessor)` per element. Integer components are
  /// converted by value, or mapped to 0...1 (unsigned) or -1...1 (signed) when the accessor is
  /// normalised. Sparse values replace the base values; an accessor without a buffer view reads
  /// as zeros before that.
  std::vector<float> floats(int accessor) const;

  /// The elements of a scalar accessor of unsigned integers (indices).
  std::vector<std::uint32_t> indices(int accessor) const;

 private:
  const tinygltf::Model& model_;
};

}  // namespace orvanel::detail
