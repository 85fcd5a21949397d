#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace orvanel::import::usd::detail {

/// The most a block of `compressedSize` LZ4 bytes can expand to (a match byte extends a run by
/// at most 255 bytes), used to refuse declared sizes no real block can reach.
constexpr std::uint64_t maxLz4Expansion(std::uint64_t compressedSize) {
  return compressedSize * 255 + 64;
}

/// The largest block the reader decompresses in one piece.
inline constexpr std::uint64_t maxLz4BlockOutput = std::uint64_t{1} << 30;

/// Decompresses USD's chunked LZ4 form: one byte with the chunk count, then either (count 0)
/// one raw LZ4 block filling the rest, or `count` chunks each preceded by its 32-bit compressed
/// size. The output may be at most `capacity` bytes; a larger `capacity` than the input could
/// ever expand to, or than `maxLz4BlockOutput`, is refused before anything is allocated.
/// Returns the decompressed bytes (possibly fewer than `capacity`); throws `CrateDataError` on
/// damaged data or when the output would exceed `capacity`.
std::vector<std::uint8_t> decompressChunkedLz4(std::span<const std::uint8_t> compressed,
                                               std::uint64_t capacity);

/// The same into memory the caller provides (which need not be initialised, so pages the data
/// does not reach are never touched); `output.size()` is the capacity. Returns the bytes written.
std::uint64_t decompressChunkedLz4Into(std::span<const std::uint8_t> compressed,
                                       std::span<std::uint8_t> output);

}  // namespace orvanel::import::usd::detail
