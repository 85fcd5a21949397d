#include "platform/loaders/obj/obj_mesh_builder.h"

#include <algorithm>
#include <cstring>

#include "platform/memory/huge_page_advice.h"

namespace orvanel::loaders::detail {
namespace {

bool sameBits(const float* a, const float* b, std::size_t count) {
  return std::memcmp(a, b, count * sizeof(float)) == 0;
}

}  // namespace

std::uint64_t ObjMeshBuilder::hash(const float* position, const float* normal,
                                   const float* texcoord) const {
  VertexBitsHash hash;
  hash.add(position, 3);
  hash.add(normal, 3);
  if (withTexcoords_) {
    hash.add(texcoord, 3);
  }
  return hash.value();
}

std::uint64_t ObjMeshBuilder::hashOf(std::uint32_t vertex) const {
  const std::size_t at = vertex;
  const float texcoord[3] = {withTexcoords_ ? texcoords_[at * 2] : 0.0f,
                             withTexcoords_ ? texcoords_[at * 2 + 1] : 0.0f,
                             withTexcoords_ ? texcoordDepths_[at] : 0.0f};
  return hash(&positions_[at * 3], &normals_[at * 3], texcoord);
}

bool ObjMeshBuilder::equal(std::uint32_t vertex, const float* position, const float* normal,
                           const float* texcoord) const {
  const std::size_t at = static_cast<std::size_t>(vertex);
  return sameBits(&positions_[at * 3], position, 3) && sameBits(&normals_[at * 3], normal, 3) &&
         (!withTexcoords_ || (sameBits(&texcoords_[at * 2], texcoord, 2) &&
                              sameBits(&texcoordDepths_[at], texcoord + 2, 1)));
}

std::uint32_t* ObjMeshBuilder::latestCorner(std::size_t position) {
  const std::size_t block = position / kBlockSize;
  if (blocksMade_ == 0) {
    firstBlock_ = block;
  }
  if (block < firstBlock_) {
    return nullptr;
  }
  const std::size_t at = block - firstBlock_;
  const std::size_t width = withTexcoords_ ? 3 : 2;
  if (at < latestCorners_.size() && latestCorners_[at]) {
    return latestCorners_[at].get() + (position % kBlockSize) * width;
  }
  const std::size_t allowed = corners_ / kCornersPerBlock;
  if (blocksMade_ >= allowed || at >= allowed * kReachPerBlock) {
    return nullptr;
  }
  if (at >= latestCorners_.size()) {
    latestCorners_.resize(at + 1);
  }
  latestCorners_[at] = std::make_unique_for_overwrite<std::uint32_t[]>(kBlockSize * width);
  std::uint32_t* entries = latestCorners_[at].get();
  for (std::size_t entry = 0; entry < kBlockSize; ++entry) {
    entries[entry * width] = kNone;
  }
  ++blocksMade_;
  return entries + (position % kBlockSize) * width;
}

std::uint32_t ObjMeshBuilder::addCorner(const ObjCornerNumbers& numbers, const float* position,
                                        const float* normal, const float* texcoord) {
  ++corners_;
  // Numbers beyond 32 bits (never in a file of sensible size) are only compared by value.
  if (std::max({numbers.position, numbers.texcoord, numbers.normal}) >= kNone) {
    return addCornerByValue(position, normal, texcoord);
  }
  std::uint32_t* latest = latestCorner(numbers.position);
  if (latest == nullptr) {
    return addCornerByValue(position, normal, texcoord);
  }
  const auto normalNumber = static_cast<std::uint32_t>(numbers.normal);
  const auto texcoordNumber = static_cast<std::uint32_t>(numbers.texcoord);
  if (latest[0] != kNone && latest[1] == normalNumber &&
      (!withTexcoords_ || latest[2] == texcoordNumber)) {
    return latest[0];
  }
  latest[0] = addCornerByValue(position, normal, texcoord);
  latest[1] = normalNumber;
  if (withTexcoords_) {
    latest[2] = texcoordNumber;
  }
  return latest[0];
}

std::uint32_t ObjMeshBuilder::addCornerByValue(const float* position, const float* normal,
                                               const float* texcoord) {
  const VertexJoinTable::Found found = table_.findOrAdd(
      hash(position, normal, texcoord),
      [&](std::uint32_t vertex) { return equal(vertex, position, normal, texcoord); },
      [this](std::uint32_t vertex) { return hashOf(vertex); });
  if (found.added) {
    memory::reserveGrowing(positions_, 3);
    memory::reserveGrowing(normals_, 3);
    for (int i = 0; i < 3; ++i) {
      positions_.push_back(position[i]);
      normals_.push_back(normal[i]);
    }
    if (withTexcoords_) {
      memory::reserveGrowing(texcoords_, 2);
      texcoords_.push_back(texcoord[0]);
      texcoords_.push_back(texcoord[1]);
      memory::reserveGrowing(texcoordDepths_, 1);
      texcoordDepths_.push_back(texcoord[2]);
    }
  }
  return found.vertex;
}

}  // namespace orvanel::loaders::detail
