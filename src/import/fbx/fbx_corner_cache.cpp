#include "import/fbx/fbx_corner_cache.h"

#include <algorithm>

namespace orvanel::import::fbx {

FbxCornerCache::FbxCornerCache(std::span<const std::uint32_t> positions, std::size_t positionCount,
                               std::vector<std::span<const std::uint32_t>> others)
    : positions_(positions), others_(std::move(others)) {
  const bool complete = std::all_of(others_.begin(), others_.end(), [&](const auto& indices) {
    return indices.size() >= positions_.size();
  });
  if (!complete) {
    positions_ = {};
    return;
  }
  entries_.assign(positionCount * (1 + others_.size()), 0);
}

std::size_t FbxCornerCache::entry(std::size_t corner) const {
  if (corner >= positions_.size()) {
    return kNone;
  }
  const std::size_t position = positions_[corner];
  const std::size_t width = 1 + others_.size();
  return position < entries_.size() / width ? position * width : kNone;
}

std::optional<std::uint32_t> FbxCornerCache::find(std::size_t corner) const {
  const std::size_t at = entry(corner);
  if (at == kNone || entries_[at] == 0) {
    return std::nullopt;
  }
  for (std::size_t other = 0; other < others_.size(); ++other) {
    if (entries_[at + 1 + other] != others_[other][corner]) {
      return std::nullopt;
    }
  }
  return entries_[at] - 1;
}

void FbxCornerCache::remember(std::size_t corner, std::uint32_t vertex) {
  const std::size_t at = entry(corner);
  if (at == kNone || vertex == 0xffffffffu) {
    return;
  }
  entries_[at] = vertex + 1;
  for (std::size_t other = 0; other < others_.size(); ++other) {
    entries_[at + 1 + other] = others_[other][corner];
  }
}

}  // namespace orvanel::import::fbx
