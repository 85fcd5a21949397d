/*
 * Merges the bit-identical vertices of an aiMesh in place, in one pass. A VertexTable of kept
 * vertex numbers either finds the earlier equal vertex or enters the new one, and each new vertex
 * is copied down to the end of the kept ones. The faces are renumbered at the end. For vertices A,
 * B, A, C the renumbering is 0, 1, 0, 2, C moves from 3 to 2, and the count becomes 3.
 */
#include "import/common/exact_vertex_join.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <assimp/mesh.h>

namespace orvanel::loaders::detail {
namespace {

// One per-vertex array of a mesh: `size` bytes per vertex.
struct VertexArray {
  unsigned char* data;
  std::size_t size;
};

std::vector<VertexArray> vertexArrays(aiMesh& mesh) {
  std::vector<VertexArray> arrays;
  const auto add = [&arrays](void* data, std::size_t size) {
    if (data != nullptr) {
      arrays.push_back({static_cast<unsigned char*>(data), size});
    }
  };
  add(mesh.mVertices, sizeof(aiVector3D));
  add(mesh.mNormals, sizeof(aiVector3D));
  add(mesh.mTangents, sizeof(aiVector3D));
  add(mesh.mBitangents, sizeof(aiVector3D));
  for (unsigned set = 0; set < AI_MAX_NUMBER_OF_COLOR_SETS; ++set) {
    add(mesh.mColors[set], sizeof(aiColor4D));
  }
  for (unsigned set = 0; set < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++set) {
    add(mesh.mTextureCoords[set], sizeof(aiVector3D));
  }
  return arrays;
}

// An open-addressing table of kept vertex numbers, probed linearly, kept at most half full.
class VertexTable {
 public:
  explicit VertexTable(const std::vector<VertexArray>& arrays) : arrays_(arrays) {}

  // The kept vertex equal to `vertex`, or `vertex` itself after it was entered as `kept`.
  std::uint32_t findOrInsert(std::uint32_t vertex, std::uint32_t kept) {
    // Keeps the table at most half full: the first call, with no slots, grows it to 1024, and with
    // 512 entries in 1024 slots the next insert grows it to 2048.
    if ((count_ + 1) * 2 > slots_.size()) {
      grow(kept);
    }
    // The probe always ends, because a table at most half full always holds an empty slot.
    for (std::size_t slot = hash(vertex) & mask();; slot = (slot + 1) & mask()) {
      const std::uint32_t entry = slots_[slot];
      if (entry == kEmpty) {
        slots_[slot] = kept;
        ++count_;
        return kept;
      }
      if (equal(entry, vertex)) {
        return entry;
      }
    }
  }

 private:
  static constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();

  // Slot counts are powers of two (1024, then doubled), so this mask wraps a probe around the
  // table.
  std::size_t mask() const { return slots_.size() - 1; }

  std::uint64_t hash(std::uint32_t vertex) const {
    std::uint64_t value = 0xcbf29ce484222325ull;
    for (const VertexArray& array : arrays_) {
      const unsigned char* bytes = array.data + vertex * array.size;
      for (std::size_t i = 0; i + 4 <= array.size; i += 4) {
        std::uint32_t word;
        std::memcpy(&word, bytes + i, 4);
        value = (value ^ word) * 0x100000001b3ull;
        value ^= value >> 29;
      }
    }
    return value;
  }

  bool equal(std::uint32_t a, std::uint32_t b) const {
    for (const VertexArray& array : arrays_) {
      if (std::memcmp(array.data + a * array.size, array.data + b * array.size, array.size) != 0) {
        return false;
      }
    }
    return true;
  }

  // Doubles the table; the kept vertices 0 … kept − 1 are entered again.
  void grow(std::uint32_t kept) {
    // Rehashing by number works because every kept vertex has already been copied down to its kept
    // number; no equality check is needed, since the kept vertices are all distinct.
    slots_.assign(std::max<std::size_t>(slots_.size() * 2, 1024), kEmpty);
    for (std::uint32_t vertex = 0; vertex < kept; ++vertex) {
      std::size_t slot = hash(vertex) & mask();
      while (slots_[slot] != kEmpty) {
        slot = (slot + 1) & mask();
      }
      slots_[slot] = vertex;
    }
  }

  // Borrowed: the vector of arrays must outlive the table.
  const std::vector<VertexArray>& arrays_;
  std::vector<std::uint32_t> slots_;
  std::size_t count_ = 0;
};

}  // namespace

void joinBitIdenticalVertices(aiMesh& mesh) {
  // Meshes with bones or animation meshes are left whole, because their weights and animation
  // arrays index vertices that this pass would move.
  if (mesh.mNumVertices == 0 || mesh.HasBones() || mesh.mNumAnimMeshes > 0) {
    return;
  }
  const std::vector<VertexArray> arrays = vertexArrays(mesh);
  VertexTable table(arrays);
  std::vector<std::uint32_t> renumbered(mesh.mNumVertices);
  std::uint32_t kept = 0;
  for (std::uint32_t vertex = 0; vertex < mesh.mNumVertices; ++vertex) {
    const std::uint32_t found = table.findOrInsert(vertex, kept);
    if (found == kept) {
      // A new vertex moves down to the end of the kept ones; `kept` ≤ `vertex`, so no vertex
      // still to be read is overwritten.
      if (kept != vertex) {
        for (const VertexArray& array : arrays) {
          std::memcpy(array.data + kept * array.size, array.data + vertex * array.size, array.size);
        }
      }
      ++kept;
    }
    renumbered[vertex] = found;
  }
  for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
    aiFace& face = mesh.mFaces[f];
    for (unsigned i = 0; i < face.mNumIndices; ++i) {
      if (face.mIndices[i] < mesh.mNumVertices) {
        face.mIndices[i] = renumbered[face.mIndices[i]];
      }
    }
  }
  // Only the count shrinks; the arrays keep their size, and the entries past it are stale.
  mesh.mNumVertices = kept;
}

}  // namespace orvanel::loaders::detail
