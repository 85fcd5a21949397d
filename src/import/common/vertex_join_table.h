#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/error/error.h"
#include "platform/memory/huge_page_advice.h"

namespace orvanel::import::detail {

/// A mesh that would need more vertices than 32-bit indices can number.
class VertexJoinTableError : public Error {
 public:
  explicit VertexJoinTableError(std::uint64_t mostVertices);
};

/// The hash of a vertex's bits, fed four bytes at a time: every attribute of the vertex in a
/// fixed order, so that equal vertices hash alike wherever their bytes lie.
class VertexBitsHash {
 public:
  /// Adds the `count` four-byte words at `words` (floats, for instance).
  void add(const void* words, std::size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(words);
    for (std::size_t i = 0; i < count; ++i) {
      std::uint32_t word;
      std::memcpy(&word, bytes + 4 * i, 4);
      value_ = (value_ ^ word) * 0x100000001b3ull;
      value_ ^= value_ >> 29;
    }
  }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 0xcbf29ce484222325ull;
};

/// The vertices of one mesh numbered 0, 1, 2, … in the order they are first met, where a vertex
/// equal to an earlier one (as its reader defines equal, bit for bit in every reader here) takes
/// that one's number. The table holds only the numbers: each reader keeps its vertices' values
/// itself and answers the table's questions about them through two callables, the equality of a
/// numbered vertex with the one being looked up and the hash of a numbered vertex (which must
/// match the hash the reader gives for an equal vertex being looked up).
///
/// Open addressing, probed linearly, kept at most half full; the slots grow by doubling into
/// huge-page-advised storage and are filled again from the vertices' own hashes. At most
/// `mostVertices` vertices (by default every number 32-bit indices can hold, the last one marking
/// an empty slot); one more fails with `VertexJoinTableError`.
class VertexJoinTable {
 public:
  static constexpr std::uint64_t kMostVertices = std::numeric_limits<std::uint32_t>::max();

  /// `expectedVertices` sizes the slots the first lookup makes (small meshes start small: a file
  /// may hold a great many of them); `mostVertices` is at most `kMostVertices`.
  explicit VertexJoinTable(std::size_t expectedVertices = 0,
                           std::uint64_t mostVertices = kMostVertices)
      : expectedVertices_(expectedVertices),
        mostVertices_(mostVertices < kMostVertices ? mostVertices : kMostVertices) {}

  struct Found {
    std::uint32_t vertex;
    bool added;  // a new number: the caller keeps the vertex's values under it
  };

  /// The number of the earlier vertex for which `isVertex(number)` holds, looked for under
  /// `hash`, or, when there is none, the next number, entered as the vertex's. Before it looks
  /// up another vertex the caller must keep the new vertex's values, as `hashOf(number)` (the
  /// hash of a numbered vertex, asked for when the slots grow) and `isVertex` read them.
  template <typename IsVertex, typename HashOf>
  Found findOrAdd(std::uint64_t hash, IsVertex&& isVertex, HashOf&& hashOf) {
    if ((count_ + 1) * 2 > slots_.size()) {
      grow(hashOf);
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      const std::uint32_t entry = slots_[slot];
      if (entry == kEmpty) {
        const std::uint32_t vertex = nextNumber();
        slots_[slot] = vertex;
        return {vertex, true};
      }
      if (isVertex(entry)) {
        return {entry, false};
      }
    }
  }

  /// Starts loading the slot where a lookup under `hash` begins, for a caller that knows its
  /// next lookups ahead: the processor fetches it while other work goes on. Changes nothing.
  void prefetch(std::uint64_t hash) const { prefetchSlot(slots_, hash); }

  /// The next number, for a vertex the caller knows to be new; it is not entered, so a table
  /// numbers its vertices either this way or through `findOrAdd`, never both.
  std::uint32_t addWithoutJoin() { return nextNumber(); }

  std::size_t vertexCount() const { return count_; }

 private:
  static constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();

  std::uint32_t nextNumber() {
    if (count_ >= mostVertices_) {
      throw VertexJoinTableError(mostVertices_);
    }
    return static_cast<std::uint32_t>(count_++);
  }

  // Doubles the slots (or makes the first ones) and enters the vertices 0 … count − 1 again.
  template <typename HashOf>
  void grow(HashOf& hashOf) {
    const std::size_t size = slots_.empty()
                                 ? std::bit_ceil(std::max<std::size_t>(16, expectedVertices_ * 2))
                                 : slots_.size() * 2;
    memory::assignLarge(slots_, size, kEmpty);
    const std::size_t mask = size - 1;
    // The slots are met at random: each vertex's slot is fetched kGrowAhead vertices early.
    std::array<std::uint64_t, kGrowAhead> ahead{};
    const auto fetch = [&](std::size_t vertex) {
      ahead[vertex % kGrowAhead] = hashOf(static_cast<std::uint32_t>(vertex));
      prefetchSlot(slots_, ahead[vertex % kGrowAhead]);
    };
    for (std::size_t vertex = 0; vertex < count_ && vertex < kGrowAhead; ++vertex) {
      fetch(vertex);
    }
    for (std::size_t vertex = 0; vertex < count_; ++vertex) {
      std::size_t slot = static_cast<std::size_t>(ahead[vertex % kGrowAhead]) & mask;
      if (vertex + kGrowAhead < count_) {
        fetch(vertex + kGrowAhead);
      }
      while (slots_[slot] != kEmpty) {
        slot = (slot + 1) & mask;
      }
      slots_[slot] = static_cast<std::uint32_t>(vertex);
    }
  }

  // The address is computed as an integer: it is meaningless while there are no slots, which a
  // prefetch tolerates (it never faults), and GCC drops a prefetch of a vector's element whose
  // index is guarded.
  static void prefetchSlot(const std::vector<std::uint32_t>& slots, std::uint64_t hash) {
    const auto base = reinterpret_cast<std::uintptr_t>(slots.data());
    const auto slot = static_cast<std::uintptr_t>(hash & (slots.size() - 1));
    __builtin_prefetch(reinterpret_cast<const void*>(base + slot * sizeof(std::uint32_t)));
  }

  static constexpr std::size_t kGrowAhead = 16;

  std::size_t expectedVertices_;
  std::uint64_t mostVertices_;
  std::size_t count_ = 0;
  std::vector<std::uint32_t> slots_;  // vertex numbers, or kEmpty
};

}  // namespace orvanel::import::detail
