#pragma once

#include "import/usd/crate/detail/crate_cursor.h"
#include "import/usd/crate/detail/crate_decode_budget.h"

#include <cstdint>
#include <span>
#include <vector>

namespace orvanel::import::usd::detail {

/// The size of the encoded form of `count` integers of `intSize` bytes at its largest: the
/// common value, two bits of code per integer, and every integer at full width.
std::uint64_t maxEncodedIntegersSize(std::uint64_t count, std::uint64_t intSize);

/// Decodes USD's integer coding into `out`: the most common delta (4 or 8 bytes), then a 2-bit
/// code per integer (four to a byte, lowest bits first: 0 the common delta, 1 to 3 a delta of
/// growing width that follows in the third part), then those deltas. Each integer is the
/// previous one (0 before the first) plus its delta. 32-bit integers use 1, 2 or 4-byte
/// deltas, 64-bit ones 2, 4 or 8. Throws `CrateDataError` when `encoded` ends early.
void decodeIntegers(std::span<const std::uint8_t> encoded, std::span<std::int32_t> out);
void decodeIntegers(std::span<const std::uint8_t> encoded, std::span<std::int64_t> out);

/// Reads a compressed integer block at the cursor: its 64-bit compressed size, then that many
/// bytes of chunked LZ4 holding `count` coded integers. Charges the budget for what it
/// allocates; throws `CrateDataError` on damaged or impossible data.
std::vector<std::int32_t> readCompressedIntegers32(CrateCursor& cursor, std::uint64_t count,
                                                   CrateDecodeBudget& budget);
std::vector<std::int64_t> readCompressedIntegers64(CrateCursor& cursor, std::uint64_t count,
                                                   CrateDecodeBudget& budget);

}  // namespace orvanel::import::usd::detail
