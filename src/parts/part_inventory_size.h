#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "parts/addressable_logical_part.h"

namespace orvanel {

/// The most bytes of part inventory --list-parts writes. Every part spells its whole path (and
/// its parent's), so the inventory of a chain grows with the square of its depth.
inline constexpr std::uint64_t kMaximumPartInventoryBytes = 256ull * 1024 * 1024;

/// A lower bound of the canonical JSON bytes of the inventory that lists `parts` with
/// `blockReason`: each part's path selector and its parent's as written (quoted, "/" as "\/"),
/// its name and the block reason. These texts outweigh the fixed fields of a part as soon as
/// the hierarchy is deep. Counted without spelling a path, in time proportional to the parts.
std::uint64_t partInventoryTextBytes(const std::vector<AddressableLogicalPart>& parts,
                                     const std::optional<std::string>& blockReason);

}  // namespace orvanel
