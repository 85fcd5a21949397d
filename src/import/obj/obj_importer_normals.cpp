#include "import/obj/obj_importer_normals.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include <assimp/SpatialSort.h>
#include <assimp/defs.h>
#include <assimp/qnan.h>

#include "import/assimp/assimp_missing_normals.h"
#include "import/common/vertex_join_table.h"
#include "platform/process/process_cancellation.h"

namespace orvanel::import::obj::detail {
namespace {

// How many positions are looked up between two checks for cancellation.
constexpr std::size_t kGroupsPerCheck = 1 << 14;

// The vertices grouped by position, equal bit for bit; groups in the order of their first vertex.
class SamePositions {
 public:
  explicit SamePositions(std::span<const aiVector3D> vertices) {
    std::vector<std::uint32_t> groupOf(vertices.size());
    import::detail::VertexJoinTable table;
    const auto hashOf = [&](const aiVector3D& v) {
      import::detail::VertexBitsHash hash;
      hash.add(&v.x, 3);
      return hash.value();
    };
    std::vector<std::uint32_t> firsts;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      const import::detail::VertexJoinTable::Found found = table.findOrAdd(
          hashOf(vertices[i]),
          [&](std::uint32_t g) {
            return std::memcmp(&vertices[firsts[g]], &vertices[i], sizeof(aiVector3D)) == 0;
          },
          [&](std::uint32_t g) { return hashOf(vertices[firsts[g]]); });
      if (found.added) {
        firsts.push_back(static_cast<std::uint32_t>(i));
      }
      groupOf[i] = found.vertex;
    }
    // The members of each group, in vertex order, one group after the other.
    starts_.assign(firsts.size() + 1, 0);
    for (const std::uint32_t g : groupOf) {
      ++starts_[g + 1];
    }
    for (std::size_t g = 1; g < starts_.size(); ++g) {
      starts_[g] += starts_[g - 1];
    }
    members_.resize(vertices.size());
    std::vector<std::uint32_t> filled(starts_.begin(), starts_.end() - 1);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      members_[filled[groupOf[i]]++] = static_cast<std::uint32_t>(i);
    }
  }

  std::size_t groupCount() const { return starts_.size() - 1; }
  std::span<const std::uint32_t> group(std::size_t g) const {
    return std::span(members_).subspan(starts_[g], starts_[g + 1] - starts_[g]);
  }

 private:
  std::vector<std::uint32_t> starts_;
  std::vector<std::uint32_t> members_;
};

// The distance within which vertices count as one position: the length of the diagonal of the
// vertices' bounds (started from ±1e10 as the importer starts them) times 1e-4.
ai_real positionEpsilon(std::span<const aiVector3D> vertices) {
  aiVector3D low(1e10f, 1e10f, 1e10f);
  aiVector3D high(-1e10f, -1e10f, -1e10f);
  for (const aiVector3D& v : vertices) {
    low = aiVector3D(std::min(v.x, low.x), std::min(v.y, low.y), std::min(v.z, low.z));
    high = aiVector3D(std::max(v.x, high.x), std::max(v.y, high.y), std::max(v.z, high.z));
  }
  return (high - low).Length() * ai_real(1e-4);
}

}  // namespace

std::vector<aiVector3D> objImporterSmoothNormals(std::span<const aiVector3D> vertices,
                                                 std::span<const std::uint32_t> triangles) {
  // The normal of each vertex's last triangle.
  std::vector<aiVector3D> faceNormals(vertices.size());
  const bool inOrder = triangles.empty();
  const std::size_t corners = inOrder ? vertices.size() : triangles.size();
  for (std::size_t t = 0; t + 2 < corners; t += 3) {
    const std::uint32_t corner[3] = {
        inOrder ? static_cast<std::uint32_t>(t) : triangles[t],
        inOrder ? static_cast<std::uint32_t>(t + 1) : triangles[t + 1],
        inOrder ? static_cast<std::uint32_t>(t + 2) : triangles[t + 2]};
    const aiVector3D& a = vertices[corner[0]];
    const aiVector3D& b = vertices[corner[1]];
    const aiVector3D& c = vertices[corner[2]];
    const aiVector3D normal = ((b - a) ^ (c - a)).NormalizeSafe();
    for (const std::uint32_t vertex : corner) {
      faceNormals[vertex] = normal;
    }
  }
  Assimp::SpatialSort positions;
  positions.Fill(vertices.data(), static_cast<unsigned>(vertices.size()), sizeof(aiVector3D));
  const ai_real epsilon = positionEpsilon(vertices);
  const ai_real angle = AI_DEG_TO_RAD(
      std::max(std::min(assimp::detail::kCreaseAngleDegrees, ai_real(175.0)), ai_real(0.0)));
  const ai_real limit = std::cos(angle);
  // The vertices found near a position depend on the position alone: each distinct position is
  // looked up once, for all the vertices at it.
  const SamePositions same(vertices);
  std::vector<aiVector3D> smoothed(vertices.size());
  std::vector<unsigned> found;
  for (std::size_t group = 0; group < same.groupCount(); ++group) {
    if (group % kGroupsPerCheck == 0) {
      checkProcessCancellation();
    }
    const std::span<const std::uint32_t> members = same.group(group);
    positions.FindPositions(vertices[members.front()], epsilon, found);
    for (const std::uint32_t i : members) {
      const aiVector3D own = faceNormals[i];
      aiVector3D sum;
      for (const unsigned other : found) {
        const aiVector3D& normal = faceNormals[other];
        // A vertex's own normal counts whatever its angle (its product with itself may fall
        // short of 1).
        if (is_not_qnan(normal.x) && (other == i || normal * own >= limit)) {
          sum += normal;
        }
      }
      smoothed[i] = sum.NormalizeSafe();
    }
  }
  return smoothed;
}

}  // namespace orvanel::import::obj::detail
