#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orvanel::import::fbx {

/// Remembers, for every position value of a mesh, the vertex its latest corner became and the
/// value indices of that corner's other attributes. A corner whose indices are all the same
/// has the same floats, so it can take that vertex without computing and joining them again.
class FbxCornerCache {
 public:
  /// `positions`: each corner's position value index, below `positionCount`; `others`: each
  /// corner's value index of every other attribute. Index lists shorter than `positions` turn
  /// the cache off, so every corner is then computed.
  FbxCornerCache(std::span<const std::uint32_t> positions, std::size_t positionCount,
                 std::vector<std::span<const std::uint32_t>> others);

  /// The vertex of an earlier corner with the same value indices as `corner`, if remembered.
  std::optional<std::uint32_t> find(std::size_t corner) const;
  /// Records that `corner` became `vertex`.
  void remember(std::size_t corner, std::uint32_t vertex);

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // Where the record of the corner's position starts in `entries_`, or kNone when the corner
  // cannot be cached.
  std::size_t entry(std::size_t corner) const;

  std::span<const std::uint32_t> positions_;
  std::vector<std::span<const std::uint32_t>> others_;
  // Per position value: vertex + 1 (0: none yet), then the other attributes' value indices.
  std::vector<std::uint32_t> entries_;
};

}  // namespace orvanel::import::fbx
