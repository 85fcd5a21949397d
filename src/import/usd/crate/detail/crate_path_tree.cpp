/*
 * Turns both on-disk path tree forms into the crate's path table. Each named path is marked
 * present, given its parent, element token and property flag, and appended to `pathOrder` in the
 * order the tree lists it. Both walks keep a stack of sibling subtrees still to visit and follow
 * first children in place, so a parent enters `pathOrder` before its children.
 */
#include "import/usd/crate/detail/crate_path_tree.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvanel::import::usd::detail {
namespace {

// Flag bits of the uncompressed tree's header byte.
constexpr std::uint8_t hasChildBit = 1 << 0;
constexpr std::uint8_t hasSiblingBit = 1 << 1;
constexpr std::uint8_t isPropertyBit = 1 << 2;

// Records one tree entry as path `pathIndex` below `parent` (none for the root).
void placePath(CrateStructure& crate, std::int64_t pathIndex, std::optional<std::uint32_t> parent,
               std::uint32_t elementToken, bool isProperty) {
  // A negative compressed entry, cast through uint32, arrives here as a large value and fails this
  // size check.
  if (pathIndex < 0 || static_cast<std::uint64_t>(pathIndex) >= crate.paths.size()) {
    throw CrateDataError("a path tree entry names path " + std::to_string(pathIndex) + " of " +
                         std::to_string(crate.paths.size()));
  }
  CratePathNode& node = crate.paths[static_cast<std::size_t>(pathIndex)];
  if (node.present) {
    throw CrateDataError("two path tree entries name path " + std::to_string(pathIndex));
  }
  node.present = true;
  // The root carries no element token, so its token is not checked.
  if (!parent) {
    node.isRoot = true;
  } else {
    if (elementToken >= crate.tokens.size()) {
      throw CrateDataError("a path element names token " + std::to_string(elementToken) + " of " +
                           std::to_string(crate.tokens.size()));
    }
    node.parent = *parent;
    node.elementToken = elementToken;
    node.isProperty = isProperty;
  }
  crate.pathOrder.push_back(static_cast<std::uint32_t>(pathIndex));
}

}  // namespace

void buildCompressedPathTree(std::span<const std::int32_t> pathIndexes,
                             std::span<const std::int32_t> elementTokens,
                             std::span<const std::int32_t> jumps, CrateStructure& crate) {
  const std::size_t count = pathIndexes.size();
  if (count == 0) {
    return;
  }
  std::vector<bool> visited(count, false);
  // Sibling subtrees wait here while the first child's subtree is walked.
  std::vector<std::pair<std::int64_t, std::optional<std::uint32_t>>> pending{{0, std::nullopt}};
  crate.pathOrder.reserve(count);
  while (!pending.empty()) {
    // Each popped item starts a run of entries that goes on through first children and immediately
    // following siblings until an entry with neither.
    auto [entry, parent] = pending.back();
    pending.pop_back();
    for (;;) {
      if (entry < 0 || static_cast<std::uint64_t>(entry) >= count) {
        throw CrateDataError("a path tree jump leads outside the tree");
      }
      const auto index = static_cast<std::size_t>(entry);
      // Without this mark, a jump pointing back at an earlier entry would loop forever.
      if (visited[index]) {
        throw CrateDataError("the path tree's jumps revisit an entry");
      }
      visited[index] = true;
      const std::int64_t token = elementTokens[index];
      const std::uint32_t pathIndex = static_cast<std::uint32_t>(pathIndexes[index]);
      // A negative token marks a property; its absolute value is the element's token index.
      placePath(crate, pathIndex, parent, static_cast<std::uint32_t>(std::llabs(token)), token < 0);
      const std::int32_t jump = jumps[index];
      // Example: entries root(-1), A(2), A/x(-2), B(-2). Root is placed and becomes the parent. A
      // goes under root, queues entry 3 with parent root, and becomes the parent. A/x goes under A
      // and ends the run. Entry 3, B, is then placed under root.
      const bool hasChild = jump > 0 || jump == -1;
      const bool hasSibling = jump >= 0;
      if (hasChild) {
        if (hasSibling) {
          pending.emplace_back(entry + jump, parent);
        }
        parent = pathIndex;
      }
      if (!hasChild && !hasSibling) {
        break;
      }
      // A following sibling keeps the current parent; a first child has just made this entry its
      // parent.
      entry += 1;
    }
  }
}

void readUncompressedPathTree(CrateCursor& cursor, CrateStructure& crate) {
  const bool leadingPadding = crate.version < unpaddedStructureVersion;
  std::vector<std::pair<std::uint64_t, std::optional<std::uint32_t>>> pending{
      {cursor.position(), std::nullopt}};
  while (!pending.empty()) {
    auto [offset, parent] = pending.back();
    pending.pop_back();
    // Sibling offsets are absolute and the cursor's window is the PATHS section, so an offset past
    // it fails in seek.
    cursor.seek(offset);
    for (;;) {
      // Version 0.0.1 headers start with 4 bytes of padding, giving the 16-byte form.
      if (leadingPadding) {
        cursor.readBytes(4);
      }
      const auto pathIndex = cursor.read<std::uint32_t>();
      const auto token = cursor.read<std::uint32_t>();
      const auto bits = cursor.read<std::uint8_t>();
      cursor.readBytes(3);  // the structure's padding after its flag byte
      // Each header names a new path index (placePath refuses repeats), so the walk ends
      // after at most as many headers as there are paths, whatever the offsets say.
      placePath(crate, pathIndex, parent, token, (bits & isPropertyBit) != 0);
      const bool hasChild = (bits & hasChildBit) != 0;
      const bool hasSibling = (bits & hasSiblingBit) != 0;
      if (hasChild) {
        if (hasSibling) {
          const auto siblingOffset = cursor.read<std::int64_t>();
          if (siblingOffset < 0) {
            throw CrateDataError("a path tree sibling offset is negative");
          }
          pending.emplace_back(static_cast<std::uint64_t>(siblingOffset), parent);
        }
        parent = pathIndex;
      }
      if (!hasChild && !hasSibling) {
        break;
      }
    }
  }
}

}  // namespace orvanel::import::usd::detail
