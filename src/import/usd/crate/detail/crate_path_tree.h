#pragma once

#include "import/usd/crate/detail/crate_cursor.h"
#include "import/usd/crate/detail/crate_decode_budget.h"
#include "import/usd/crate/detail/crate_structure.h"

#include <cstdint>
#include <span>

namespace orvanel::import::usd::detail {

/// Builds the path table from the compressed tree form (versions 0.4.0 on): for each entry in
/// depth-first order its path index, its element token (negative for a property), and a jump:
/// -2 a leaf without a next sibling, -1 a first child follows, 0 a next sibling follows, and
/// n > 0 both, the sibling n entries on. Every entry is visited once and every path index named
/// once, so cyclic or overlapping jumps are refused. Fills `structure.paths` and `pathOrder`.
void buildCompressedPathTree(std::span<const std::int32_t> pathIndexes,
                             std::span<const std::int32_t> elementTokens,
                             std::span<const std::int32_t> jumps, CrateStructure& structure);

/// Reads the uncompressed tree form of versions before 0.4.0 at the cursor: headers of path
/// index, element token and flag bits (has child, has sibling, is property), each written as a
/// whole structure of 12 bytes (3 bytes of padding after the flags), 16 bytes in 0.0.1 (4 more
/// bytes of padding first); a header with both a child and a sibling is followed by the
/// sibling's absolute file offset.
void readUncompressedPathTree(CrateCursor& cursor, CrateStructure& structure);

}  // namespace orvanel::import::usd::detail
