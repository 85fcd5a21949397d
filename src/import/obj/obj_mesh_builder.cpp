#include "import/obj/obj_mesh_builder.h"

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
  // Small to begin with: a file may hold a hundred thousand meshes of one triangle.
  memory::assignLarge(slots_, std::max<std::size_t>(slots_.size() * 2, 16), kEmpty);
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

std::uint32_t ObjMeshBuilder::addCorner(const ObjCornerNumbers& numbers, const float* position,
                                        const float* normal, const float* texcoord) {
  // Numbers beyond 32 bits (never in a file of sensible size) are only compared by value.
  if (std::max({numbers.position, numbers.texcoord, numbers.normal}) >= kEmpty) {
    return addCornerByValue(position, normal, texcoord);
  }
  const auto texcoordNumber = static_cast<std::uint32_t>(withTexcoords_ ? numbers.texcoord : 0);
  const auto normalNumber = static_cast<std::uint32_t>(numbers.normal);
  if (numbers.position >= latestCorners_.size()) {
    memory::reserveGrowing(latestCorners_, numbers.position + 1 - latestCorners_.size());
    latestCorners_.resize(numbers.position + 1, NumberedCorner{0, 0, kEmpty});
  }
  NumberedCorner& latest = latestCorners_[numbers.position];
  if (latest.vertex != kEmpty && latest.texcoord == texcoordNumber &&
      latest.normal == normalNumber) {
    return latest.vertex;
  }
  latest = {texcoordNumber, normalNumber, addCornerByValue(position, normal, texcoord)};
  return latest.vertex;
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
