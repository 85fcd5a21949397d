#include "platform/loaders/obj/obj_mesh_builder.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/memory/huge_page_advice.h"

namespace orvanel::loaders::detail {
namespace {

constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();

std::uint64_t mix(std::uint64_t value, const float* floats, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t word;
    std::memcpy(&word, floats + i, 4);
    value = (value ^ word) * 0x100000001b3ull;
    value ^= value >> 29;
  }
  return value;
}

bool sameBits(const float* a, const float* b, std::size_t count) {
  return std::memcmp(a, b, count * sizeof(float)) == 0;
}

std::size_t numbersHash(std::uint32_t position, std::uint32_t texcoord, std::uint32_t normal) {
  std::uint64_t value = (std::uint64_t{position} * 0x9e3779b97f4a7c15ull) ^
                        (std::uint64_t{texcoord} * 0xc2b2ae3d27d4eb4full) ^
                        (std::uint64_t{normal} * 0x165667b19e3779f9ull);
  value ^= value >> 32;
  return static_cast<std::size_t>(value * 0xd6e8feb86659fd93ull >> 16);
}

}  // namespace

std::size_t ObjMeshBuilder::hash(const float* position, const float* normal,
                                 const float* texcoord) const {
  std::uint64_t value = mix(0xcbf29ce484222325ull, position, 3);
  value = mix(value, normal, 3);
  if (withTexcoords_) {
    value = mix(value, texcoord, 3);
  }
  return static_cast<std::size_t>(value);
}

bool ObjMeshBuilder::equal(std::uint32_t vertex, const float* position, const float* normal,
                           const float* texcoord) const {
  const std::size_t at = static_cast<std::size_t>(vertex);
  return sameBits(&positions_[at * 3], position, 3) && sameBits(&normals_[at * 3], normal, 3) &&
         (!withTexcoords_ || (sameBits(&texcoords_[at * 2], texcoord, 2) &&
                              sameBits(&texcoordDepths_[at], texcoord + 2, 1)));
}

void ObjMeshBuilder::grow() {
  memory::assignLarge(slots_, std::max<std::size_t>(slots_.size() * 2, 1024), kEmpty);
  const std::size_t mask = slots_.size() - 1;
  const std::size_t count = vertexCount();
  float texcoord[3] = {0, 0, 0};
  for (std::size_t vertex = 0; vertex < count; ++vertex) {
    if (withTexcoords_) {
      texcoord[0] = texcoords_[vertex * 2];
      texcoord[1] = texcoords_[vertex * 2 + 1];
      texcoord[2] = texcoordDepths_[vertex];
    }
    std::size_t slot = hash(&positions_[vertex * 3], &normals_[vertex * 3], texcoord) & mask;
    while (slots_[slot] != kEmpty) {
      slot = (slot + 1) & mask;
    }
    slots_[slot] = static_cast<std::uint32_t>(vertex);
  }
}

void ObjMeshBuilder::growNumbered() {
  memory::assignLarge(numberedSlots_, std::max<std::size_t>(numberedSlots_.size() * 2, 1024),
                      kEmpty);
  const std::size_t mask = numberedSlots_.size() - 1;
  for (std::size_t index = 0; index < numbered_.size(); ++index) {
    const NumberedCorner& corner = numbered_[index];
    std::size_t slot = numbersHash(corner.position, corner.texcoord, corner.normal) & mask;
    while (numberedSlots_[slot] != kEmpty) {
      slot = (slot + 1) & mask;
    }
    numberedSlots_[slot] = static_cast<std::uint32_t>(index);
  }
}

std::uint32_t ObjMeshBuilder::addCorner(const ObjCornerNumbers& numbers, const float* position,
                                        const float* normal, const float* texcoord) {
  // Numbers beyond 32 bits (never in a file of sensible size) are only compared by value.
  if (std::max({numbers.position, numbers.texcoord, numbers.normal}) >= kEmpty) {
    return addCornerByValue(position, normal, texcoord);
  }
  const auto positionNumber = static_cast<std::uint32_t>(numbers.position);
  const auto texcoordNumber = static_cast<std::uint32_t>(withTexcoords_ ? numbers.texcoord : 0);
  const auto normalNumber = static_cast<std::uint32_t>(numbers.normal);
  if ((numbered_.size() + 1) * 2 > numberedSlots_.size()) {
    growNumbered();
  }
  const std::size_t mask = numberedSlots_.size() - 1;
  for (std::size_t slot = numbersHash(positionNumber, texcoordNumber, normalNumber) & mask;;
       slot = (slot + 1) & mask) {
    const std::uint32_t entry = numberedSlots_[slot];
    if (entry == kEmpty) {
      const std::uint32_t vertex = addCornerByValue(position, normal, texcoord);
      numberedSlots_[slot] = static_cast<std::uint32_t>(numbered_.size());
      memory::reserveGrowing(numbered_, 1);
      numbered_.push_back({positionNumber, texcoordNumber, normalNumber, vertex});
      return vertex;
    }
    const NumberedCorner& seen = numbered_[entry];
    if (seen.position == positionNumber && seen.texcoord == texcoordNumber &&
        seen.normal == normalNumber) {
      return seen.vertex;
    }
  }
}

std::uint32_t ObjMeshBuilder::addCornerByValue(const float* position, const float* normal,
                                               const float* texcoord) {
  if ((vertexCount() + 1) * 2 > slots_.size()) {
    grow();
  }
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash(position, normal, texcoord) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t entry = slots_[slot];
    if (entry == kEmpty) {
      const auto vertex = static_cast<std::uint32_t>(vertexCount());
      slots_[slot] = vertex;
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
      return vertex;
    }
    if (equal(entry, position, normal, texcoord)) {
      return entry;
    }
  }
}

}  // namespace orvanel::loaders::detail
