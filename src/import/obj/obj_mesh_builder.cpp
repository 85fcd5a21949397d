/*
 * Builds one mesh's vertex arrays and index list, giving each corner a vertex number. addCorner
 * first asks latestCorner for the slot that records the vertex of the latest corner at that
 * position number. If that vertex's normal and texture coordinate match bit for bit, it is reused
 * without hashing. Otherwise, or when no slot can be made, addCornerByValue joins the corner
 * through the vertex table, using hash and equal, and appends its attributes only when the table
 * adds a vertex. prefetchCorner takes the same path read-only through keptLatestCorner.
 */
#include "import/obj/obj_mesh_builder.h"

#include <algorithm>
#include <cstring>

#include "platform/memory/huge_page_advice.h"

namespace orvanel::import::obj::detail {
namespace {

// Compares bits, not values: 0.0 and -0.0 count as different, and two NaNs with equal bits count
// as equal.
bool sameBits(const float* a, const float* b, std::size_t count) {
  return std::memcmp(a, b, count * sizeof(float)) == 0;
}

}  // namespace

// The colour is left out of the hash (equal vertices must still agree on it): a mesh that
// starts using colours keeps the hashes of the vertices it made before.
std::uint64_t ObjMeshBuilder::hash(const float* position, const float* normal,
                                   const float* texcoord) const {
  // Only the attributes the mesh carries are hashed, so `normal` may be null when the mesh has no
  // normals (hashOf passes null then).
  orvanel::import::detail::VertexBitsHash hash;
  hash.add(position, 3);
  if (withNormals_) {
    hash.add(normal, 3);
  }
  if (withTexcoords_) {
    hash.add(texcoord, 3);
  }
  return hash.value();
}

std::uint64_t ObjMeshBuilder::hashOf(std::uint32_t vertex) const {
  const std::size_t at = vertex;
  // Rebuilds the (u, v, w) triple from the separate u/v and depth arrays so a stored vertex hashes
  // exactly as it did when added; unused texture coordinates hash nothing.
  const float texcoord[3] = {withTexcoords_ ? texcoords_[at * 2] : 0.0f,
                             withTexcoords_ ? texcoords_[at * 2 + 1] : 0.0f,
                             withTexcoords_ ? texcoordDepths_[at] : 0.0f};
  return hash(&positions_[at * 3], withNormals_ ? &normals_[at * 3] : nullptr, texcoord);
}

bool ObjMeshBuilder::sameNormalAndTexcoord(std::uint32_t vertex, const float* normal,
                                           const float* texcoord) const {
  const std::size_t at = static_cast<std::size_t>(vertex);
  // Colour is not compared here: addCorner relies on the same position number naming the same
  // colour.
  return (!withNormals_ || sameBits(&normals_[at * 3], normal, 3)) &&
         (!withTexcoords_ || (sameBits(&texcoords_[at * 2], texcoord, 2) &&
                              sameBits(&texcoordDepths_[at], texcoord + 2, 1)));
}

bool ObjMeshBuilder::equal(std::uint32_t vertex, const float* position, const float* normal,
                           const float* texcoord, const float* color) const {
  const std::size_t at = vertex;
  return sameBits(&positions_[at * 3], position, 3) &&
         sameNormalAndTexcoord(vertex, normal, texcoord) &&
         (!withColors_ || sameBits(&colors_[at * 4], color, 4));
}

void ObjMeshBuilder::useColors() {
  if (withColors_) {
    return;
  }
  withColors_ = true;
  // Every vertex made so far gets opaque white, keeping colors_ at four floats per vertex.
  colors_.assign(vertexCount() * 4, 1.0f);
}

std::uint32_t* ObjMeshBuilder::latestCorner(std::size_t position) {
  const std::size_t block = position / kBlockSize;
  // The block of the first slot ever made fixes firstBlock_; position numbers in lower blocks
  // always fall back to the table.
  if (blocksMade_ == 0) {
    firstBlock_ = block;
  }
  if (block < firstBlock_) {
    return nullptr;
  }
  const std::size_t at = block - firstBlock_;
  if (at < latestCorners_.size() && latestCorners_[at]) {
    return latestCorners_[at].get() + position % kBlockSize;
  }
  // Blocks are allowed by corner count: after 64 corners two blocks may exist, both within 128
  // blocks (32768 position numbers) of firstBlock_. Fewer than 32 corners allow none.
  const std::size_t allowed = corners_ / kCornersPerBlock;
  if (blocksMade_ >= allowed || at >= allowed * kReachPerBlock) {
    return nullptr;
  }
  if (at >= latestCorners_.size()) {
    latestCorners_.resize(at + 1);
  }
  latestCorners_[at] = std::make_unique_for_overwrite<std::uint32_t[]>(kBlockSize);
  // kNone marks position numbers that no corner has reached yet.
  std::fill_n(latestCorners_[at].get(), kBlockSize, kNone);
  ++blocksMade_;
  return latestCorners_[at].get() + position % kBlockSize;
}

const std::uint32_t* ObjMeshBuilder::keptLatestCorner(std::size_t position) const {
  const std::size_t block = position / kBlockSize;
  if (blocksMade_ == 0 || block < firstBlock_) {
    return nullptr;
  }
  const std::size_t at = block - firstBlock_;
  if (at >= latestCorners_.size() || !latestCorners_[at]) {
    return nullptr;
  }
  return latestCorners_[at].get() + position % kBlockSize;
}

void ObjMeshBuilder::prefetchCorner(std::size_t positionNumber, const float* position,
                                    const float* normal, const float* texcoord) const {
  const std::uint32_t* latest = keptLatestCorner(positionNumber);
  // keptLatestCorner never makes a block, so prefetching changes nothing; a corner that would be
  // reused needs no table slot.
  if (latest != nullptr && *latest != kNone && sameNormalAndTexcoord(*latest, normal, texcoord)) {
    return;  // given the kept vertex, without a lookup
  }
  table_.prefetch(hash(position, normal, texcoord));
}

std::uint32_t ObjMeshBuilder::addCorner(std::size_t positionNumber, const float* position,
                                        const float* normal, const float* texcoord,
                                        const float* color) {
  // Counted before latestCorner so that this corner already raises the block allowance.
  ++corners_;
  std::uint32_t* latest = latestCorner(positionNumber);
  if (latest == nullptr) {
    return addCornerByValue(position, normal, texcoord, color);
  }
  // The vertex of an earlier corner at this position number has this position and colour.
  if (*latest == kNone || !sameNormalAndTexcoord(*latest, normal, texcoord)) {
    *latest = addCornerByValue(position, normal, texcoord, color);
  }
  return *latest;
}

std::uint32_t ObjMeshBuilder::addCornerByValue(const float* position, const float* normal,
                                               const float* texcoord, const float* color) {
  // The table gets the hash, an equality test on stored vertices, and a way to recompute a stored
  // vertex's hash from the arrays.
  const import::detail::VertexJoinTable::Found found = table_.findOrAdd(
      hash(position, normal, texcoord),
      [&](std::uint32_t vertex) { return equal(vertex, position, normal, texcoord, color); },
      [this](std::uint32_t vertex) { return hashOf(vertex); });
  // A joined vertex appends nothing; a new one appends each used attribute, keeping every array in
  // step with vertexCount.
  if (found.added) {
    memory::reserveGrowing(positions_, 3);
    positions_.insert(positions_.end(), position, position + 3);
    if (withNormals_) {
      memory::reserveGrowing(normals_, 3);
      normals_.insert(normals_.end(), normal, normal + 3);
    }
    if (withColors_) {
      memory::reserveGrowing(colors_, 4);
      colors_.insert(colors_.end(), color, color + 4);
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

}  // namespace orvanel::import::obj::detail
