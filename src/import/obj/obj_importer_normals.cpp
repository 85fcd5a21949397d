#include "import/obj/obj_importer_normals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <utility>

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
// The most work the smoothing of a mesh may take (a vertex near another counted once per
// distinct normal it is compared with): a fixed amount and an amount per vertex, far above what
// real meshes need (a few dozen per vertex).
constexpr std::uint64_t kFixedWork = std::uint64_t{1} << 24;
constexpr std::uint64_t kWorkPerVertex = 256;
// The largest cell number the grid computes without losing whole cells to rounding.
constexpr double kLargestCell = 4.0e15;

std::uint64_t bitsOf(const aiVector3D& v) {
  import::detail::VertexBitsHash hash;
  hash.add(&v.x, 3);
  return hash.value();
}

bool sameBits(const aiVector3D& a, const aiVector3D& b) {
  return std::memcmp(&a, &b, sizeof(aiVector3D)) == 0;
}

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

// The vertices grouped by position, equal bit for bit; groups in the order of their first vertex.
class SamePositions {
 public:
  explicit SamePositions(std::span<const aiVector3D> vertices) {
    std::vector<std::uint32_t> groupOf(vertices.size());
    import::detail::VertexJoinTable table;
    std::vector<std::uint32_t> firsts;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      const import::detail::VertexJoinTable::Found found = table.findOrAdd(
          bitsOf(vertices[i]),
          [&](std::uint32_t g) { return sameBits(vertices[firsts[g]], vertices[i]); },
          [&](std::uint32_t g) { return bitsOf(vertices[firsts[g]]); });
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

// Assimp's spatial sort with what its lookups read made visible: the vertices in the order of
// their distance to its sorting plane (their ranks), and the ranks a lookup scans, found by the
// same steps as FindPositions finds them.
class SortedPositions : public Assimp::SpatialSort {
 public:
  explicit SortedPositions(std::span<const aiVector3D> vertices) {
    Fill(vertices.data(), static_cast<unsigned>(vertices.size()), sizeof(aiVector3D));
  }

  std::size_t size() const { return mPositions.size(); }
  unsigned vertexAt(std::size_t rank) const { return mPositions[rank].mIndex; }
  const aiVector3D& positionAt(std::size_t rank) const { return mPositions[rank].mPosition; }
  bool distancesFinite() const {
    return std::all_of(mPositions.begin(), mPositions.end(),
                       [](const Entry& entry) { return std::isfinite(entry.mDistance); });
  }

  // The ranks [first, last) that FindPositions(position, radius) walks through.
  std::pair<std::size_t, std::size_t> scanned(const aiVector3D& position, ai_real radius) const {
    const ai_real distance = CalculateDistance(position);
    const ai_real minDist = distance - radius;
    const ai_real maxDist = distance + radius;
    if (mPositions.empty() || maxDist < mPositions.front().mDistance ||
        minDist > mPositions.back().mDistance) {
      return {0, 0};
    }
    auto index = static_cast<unsigned>(mPositions.size() / 2);
    auto step = static_cast<unsigned>(mPositions.size() / 4);
    while (step > 1) {
      if (mPositions[index].mDistance < minDist) {
        index += step;
      } else {
        index -= step;
      }
      step /= 2;
    }
    while (index > 0 && mPositions[index].mDistance > minDist) {
      --index;
    }
    while (index < mPositions.size() - 1 && mPositions[index].mDistance < minDist) {
      ++index;
    }
    // From there, every entry closer to the plane than maxDist (the distances ascend).
    const auto end =
        std::partition_point(mPositions.begin() + index, mPositions.end(),
                             [&](const Entry& entry) { return entry.mDistance < maxDist; });
    return {index, static_cast<std::size_t>(end - mPositions.begin())};
  }
};

// The ranks of the sorted positions by the cells of a grid whose cells are twice the search
// radius wide: every position within the radius of a point lies in the 27 cells around it.
class PositionGrid {
 public:
  // Nothing when a position lies too far out for its cell number to be exact.
  static std::optional<PositionGrid> make(const SortedPositions& sorted, ai_real radius) {
    PositionGrid grid;
    grid.cell_ = 2.0 * static_cast<double>(radius);
    std::vector<std::pair<std::uint64_t, std::uint32_t>> cells(sorted.size());
    for (std::size_t rank = 0; rank < sorted.size(); ++rank) {
      const std::optional<std::array<std::int64_t, 3>> cell = grid.cellOf(sorted.positionAt(rank));
      if (!cell) {
        return std::nullopt;
      }
      cells[rank] = {keyOf(*cell), static_cast<std::uint32_t>(rank)};
    }
    std::sort(cells.begin(), cells.end());
    grid.ranks_.reserve(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i == 0 || cells[i].first != cells[i - 1].first) {
        grid.keys_.push_back(cells[i].first);
        grid.starts_.push_back(static_cast<std::uint32_t>(i));
      }
      grid.ranks_.push_back(cells[i].second);
    }
    grid.starts_.push_back(static_cast<std::uint32_t>(cells.size()));
    return grid;
  }

  // Calls `visit(ranks)` for the ranks of each of the 27 cells around `position` that holds any
  // (cells whose keys coincide come once for each).
  template <typename Visit>
  void forEachNear(const aiVector3D& position, Visit&& visit) const {
    const std::array<std::int64_t, 3> centre = *cellOf(position);
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        for (std::int64_t dz = -1; dz <= 1; ++dz) {
          const std::uint64_t key = keyOf({centre[0] + dx, centre[1] + dy, centre[2] + dz});
          const auto found = std::lower_bound(keys_.begin(), keys_.end(), key);
          if (found != keys_.end() && *found == key) {
            const auto at = static_cast<std::size_t>(found - keys_.begin());
            visit(std::span(ranks_).subspan(starts_[at], starts_[at + 1] - starts_[at]));
          }
        }
      }
    }
  }

 private:
  std::optional<std::array<std::int64_t, 3>> cellOf(const aiVector3D& p) const {
    std::array<std::int64_t, 3> cell{};
    const float coordinates[3] = {p.x, p.y, p.z};
    for (std::size_t axis = 0; axis < 3; ++axis) {
      const double at = std::floor(static_cast<double>(coordinates[axis]) / cell_);
      if (!(std::abs(at) < kLargestCell)) {
        return std::nullopt;
      }
      cell[axis] = static_cast<std::int64_t>(at);
    }
    return cell;
  }

  static std::uint64_t keyOf(const std::array<std::int64_t, 3>& cell) {
    import::detail::VertexBitsHash hash;
    hash.add(cell.data(), 6);
    return hash.value();
  }

  double cell_ = 1.0;
  std::vector<std::uint64_t> keys_;
  std::vector<std::uint32_t> starts_;
  std::vector<std::uint32_t> ranks_;
};

// The vertices near each position, in the order of Assimp's spatial sort.
class NearVertices {
 public:
  NearVertices(const SortedPositions& sorted, const PositionGrid& grid, ai_real radius)
      : sorted_(sorted), grid_(grid), radius_(radius) {}

  // How many ranks a lookup at `position` looks at, at most.
  std::uint64_t candidates(const aiVector3D& position) const {
    std::uint64_t count = 0;
    grid_.forEachNear(position,
                      [&](std::span<const std::uint32_t> ranks) { count += ranks.size(); });
    return count;
  }

  // What FindPositions(position, radius) gives: the vertices within the radius among the ranks
  // it scans, in rank order.
  void find(const aiVector3D& position, std::vector<unsigned>& found) {
    const auto [first, last] = sorted_.scanned(position, radius_);
    const ai_real squared = radius_ * radius_;
    ranks_.clear();
    grid_.forEachNear(position, [&](std::span<const std::uint32_t> ranks) {
      for (const std::uint32_t rank : ranks) {
        if (rank >= first && rank < last &&
            (sorted_.positionAt(rank) - position).SquareLength() < squared) {
          ranks_.push_back(rank);
        }
      }
    });
    std::sort(ranks_.begin(), ranks_.end());
    ranks_.erase(std::unique(ranks_.begin(), ranks_.end()), ranks_.end());
    found.clear();
    for (const std::uint32_t rank : ranks_) {
      found.push_back(sorted_.vertexAt(rank));
    }
  }

 private:
  const SortedPositions& sorted_;
  const PositionGrid& grid_;
  ai_real radius_;
  std::vector<std::uint32_t> ranks_;
};

// How many distinct normals (bit for bit) the members of a group have.
std::size_t distinctNormals(std::span<const std::uint32_t> members,
                            const std::vector<aiVector3D>& normals) {
  std::vector<std::uint64_t> bits;
  bits.reserve(members.size());
  for (const std::uint32_t member : members) {
    bits.push_back(bitsOf(normals[member]));
  }
  std::sort(bits.begin(), bits.end());
  return static_cast<std::size_t>(std::unique(bits.begin(), bits.end()) - bits.begin());
}

}  // namespace

SmoothNormals objImporterSmoothNormals(std::span<const aiVector3D> vertices,
                                       std::span<const std::uint32_t> triangles) {
  // The normal of each vertex's last triangle.
  SmoothNormals result;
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
  const ai_real epsilon = positionEpsilon(vertices);
  const SortedPositions sorted(vertices);
  std::optional<PositionGrid> grid;
  if (epsilon > 0 && std::isfinite(epsilon) && sorted.distancesFinite()) {
    grid = PositionGrid::make(sorted, epsilon);
  }
  const SamePositions same(vertices);
  std::optional<NearVertices> near;
  if (grid) {
    near.emplace(sorted, *grid, epsilon);
    // The work the sums will take, counted before any is done.
    std::uint64_t work = 0;
    for (std::size_t g = 0; g < same.groupCount(); ++g) {
      const std::span<const std::uint32_t> members = same.group(g);
      work += members.size() + near->candidates(vertices[members.front()]) *
                                   (1 + distinctNormals(members, faceNormals));
    }
    if (work > kFixedWork + kWorkPerVertex * vertices.size()) {
      near.reset();
    }
  }
  if (!near) {
    // Positions the search cannot number, or too many near one another: each vertex keeps the
    // normal of its face.
    result.normals = std::move(faceNormals);
    result.smoothed = false;
    return result;
  }
  const ai_real angle = AI_DEG_TO_RAD(
      std::max(std::min(assimp::detail::kCreaseAngleDegrees, ai_real(175.0)), ai_real(0.0)));
  const ai_real limit = std::cos(angle);
  result.normals.resize(vertices.size());
  std::vector<unsigned> found;
  // The smoothed normal of each distinct normal at the current position.
  std::vector<std::pair<aiVector3D, aiVector3D>> sums;
  for (std::size_t g = 0; g < same.groupCount(); ++g) {
    if (g % kGroupsPerCheck == 0) {
      checkProcessCancellation();
    }
    const std::span<const std::uint32_t> members = same.group(g);
    near->find(vertices[members.front()], found);
    sums.clear();
    for (const std::uint32_t i : members) {
      const aiVector3D own = faceNormals[i];
      if (!(is_not_qnan(own.x) && own * own >= limit)) {
        // A normal of zero length or not a number is never near enough to another's to count
        // with it: the vertex keeps its own (normalised where it can be), a zero stays zero.
        aiVector3D sum;
        if (is_not_qnan(own.x)) {
          sum += own;
        }
        result.normals[i] = sum.NormalizeSafe();
        continue;
      }
      // A normal whose product with itself reaches the limit counts with itself anyway, so every
      // vertex with the same normal at this position gets the same sum.
      const auto known = std::find_if(
          sums.begin(), sums.end(), [&](const auto& entry) { return sameBits(entry.first, own); });
      if (known != sums.end()) {
        result.normals[i] = known->second;
        continue;
      }
      aiVector3D sum;
      for (const unsigned other : found) {
        const aiVector3D& normal = faceNormals[other];
        if (is_not_qnan(normal.x) && normal * own >= limit) {
          sum += normal;
        }
      }
      result.normals[i] = sum.NormalizeSafe();
      sums.emplace_back(own, result.normals[i]);
    }
  }
  return result;
}

}  // namespace orvanel::import::obj::detail
