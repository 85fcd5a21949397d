#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/scene/geometry_source.h"

namespace tinygltf {
class Model;
}

namespace orvanel::import::gltf::detail {

/// Buffers of a document whose bytes the reader takes from memory the loader holds (a GLB's
/// binary chunk) rather than from the document: entry i, when present, stands for buffer i's
/// data. `owner` keeps that memory alive; geometry sources read in place share it.
struct GltfBufferBytes {
  std::shared_ptr<const void> owner;
  std::vector<std::optional<std::span<const std::uint8_t>>> buffers;
};

/// Reads glTF accessors into plain arrays, checking every byte against its buffer: strides,
/// offsets, counts and sparse substitutions. Throws GltfConversionError for anything that does
/// not fit. Every array read counts against a budget of bytes for the whole document, because
/// accessors without buffer views, and accessors read again in another role, are not bounded by
/// the file's size; past the budget a read throws GltfGeometryBudgetError before it allocates.
class GltfAccessorReader {
 public:
  explicit GltfAccessorReader(const tinygltf::Model& model, std::uint64_t byteBudget = UINT64_MAX,
                              GltfBufferBytes bufferBytes = {})
      : model_(model), budgetBytes_(byteBudget), bufferBytes_(std::move(bufferBytes)) {}

  /// The number of elements of the accessor.
  std::size_t count(int accessor) const;
  /// The number of components per element (1 for SCALAR ... 16 for MAT4).
  int components(int accessor) const;

  /// Every element as 32-bit floats, `components(accessor)` per element. Integer components are
  /// converted by value, or mapped to 0...1 (unsigned) or -1...1 (signed) when the accessor is
  /// normalised. Sparse values replace the base values; an accessor without a buffer view reads
  /// as zeros before that.
  std::vector<float> floats(int accessor) const;

  /// The accessor as a geometry source of `semantic` and `setIndex`, holding what `floats`
  /// reads. Tightly packed 32-bit floats of a large accessor in a buffer of `GltfBufferBytes`
  /// are read where they lie, without a copy; the budget is charged the same either way.
  std::shared_ptr<sg::GeometrySource> source(int accessor, sg::GeometrySemantic semantic,
                                             int setIndex) const;

  /// The elements of a scalar accessor of unsigned integers (indices).
  std::vector<std::uint32_t> indices(int accessor) const;

  /// The elements of an index accessor where they lie, when they are tightly packed 32-bit
  /// integers of a large accessor in a buffer of `GltfBufferBytes` (which `bufferOwner` keeps
  /// alive); nothing otherwise, and nothing is charged then. Charged as `indices` is.
  std::optional<std::span<const std::uint32_t>> indicesInPlace(int accessor) const;

  /// What keeps the memory of `GltfBufferBytes` alive.
  const std::shared_ptr<const void>& bufferOwner() const { return bufferBytes_.owner; }

  /// Checks that the accessor of a vertex attribute has one element for each of `vertexCount`
  /// vertices, of `minimumComponents` to `maximumComponents` components; throws
  /// GltfConversionError naming the attribute (`what`, such as "glTF mesh 0 primitive 1
  /// attribute NORMAL") and the accessor otherwise.
  void checkVertexAttribute(int accessor, std::size_t vertexCount, const std::string& what,
                            int minimumComponents, int maximumComponents) const;

  /// Counts `count` elements of `bytesPerElement` that are worked out from arrays already read
  /// (geometry morphed to a node's weights) against the same budget, before they are made.
  void chargeComputed(std::uint64_t count, std::uint64_t bytesPerElement) const {
    charge(count, bytesPerElement);
  }

 private:
  // Counts `count` elements of `bytesPerElement` against the budget.
  void charge(std::uint64_t count, std::uint64_t bytesPerElement) const;

  // Where the accessor's elements of `elementSize` bytes lie tightly packed and four-byte
  // aligned in a buffer of `bufferBytes_`, for an accessor of at least the in-place size that is
  // not sparse (charged then); null otherwise. `what` names it in messages.
  const std::uint8_t* packedInPlace(int accessor, std::size_t elementSize,
                                    const std::string& what) const;

  // Whether the accessor's buffer view lies in a buffer of `bufferBytes_`.
  bool inListedBuffer(int accessor) const;

  // The bytes of buffer `index`: from `bufferBytes_` when listed there, else the document's.
  std::span<const std::uint8_t> bufferData(std::size_t index) const;

  const tinygltf::Model& model_;
  std::uint64_t budgetBytes_;
  GltfBufferBytes bufferBytes_;
  mutable std::uint64_t spentBytes_ = 0;
};

}  // namespace orvanel::import::gltf::detail
