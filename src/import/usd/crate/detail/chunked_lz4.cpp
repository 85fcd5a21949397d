/*
 * Decompresses USD's chunked LZ4 blocks with the LZ4 library. The declared output size is first
 * checked against what the input could expand to, and then the chunk table is walked. The vector
 * form allocates its output only after that check and trims it to the bytes written. The span form
 * writes each chunk straight after the previous one.
 */
#include "import/usd/crate/detail/chunked_lz4.h"

#include "import/usd/crate/detail/crate_data_error.h"

#include <lz4.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace orvanel::import::usd::detail {
namespace {

// The LZ4 library's own size limit, which keeps a capacity that fits in the library's int
// argument.
constexpr std::uint64_t maxChunkOutput = LZ4_MAX_INPUT_SIZE;

// Decompresses one LZ4 block into `output`; returns the bytes written.
std::uint64_t decompressBlock(std::span<const std::uint8_t> block, std::span<std::uint8_t> output) {
  // An empty chunk, or one longer than LZ4 accepts, cannot be handed to the library as an int
  // size.
  if (block.empty() || block.size() > static_cast<std::uint64_t>(LZ4_MAX_INPUT_SIZE)) {
    throw CrateDataError("a compressed block has an impossible size");
  }
  // Capping here keeps the cast to int in range; a chunk may fill less than the span it is given.
  const int capacity = static_cast<int>(std::min<std::uint64_t>(output.size(), maxChunkOutput));
  const int written = LZ4_decompress_safe(reinterpret_cast<const char*>(block.data()),
                                          reinterpret_cast<char*>(output.data()),
                                          static_cast<int>(block.size()), capacity);
  // LZ4_decompress_safe returns a negative value instead of writing past `capacity`, so output too
  // large for the span shows up here.
  if (written < 0) {
    throw CrateDataError("a compressed block is damaged or expands beyond its declared size");
  }
  return static_cast<std::uint64_t>(written);
}

// Refuses an output size no block of this many bytes can reach, before anything is allocated.
void checkCapacity(std::uint64_t compressedSize, std::uint64_t capacity) {
  if (capacity > maxLz4Expansion(compressedSize) || capacity > maxLz4BlockOutput) {
    throw CrateDataError("a compressed block of " + std::to_string(compressedSize) +
                         " bytes declares an impossible size of " + std::to_string(capacity) +
                         " bytes");
  }
}

}  // namespace

std::uint64_t decompressChunkedLz4Into(std::span<const std::uint8_t> compressed,
                                       std::span<std::uint8_t> output) {
  if (compressed.empty()) {
    throw CrateDataError("a compressed block is empty");
  }
  checkCapacity(compressed.size(), output.size());
  // For example, a leading 02 followed twice by a 4-byte size and that many bytes is two chunks; a
  // leading 00 makes the rest one raw block.
  const unsigned chunkCount = compressed[0];
  auto input = compressed.subspan(1);
  if (chunkCount == 0) {
    return decompressBlock(input, output);
  }
  std::uint64_t written = 0;
  for (unsigned chunk = 0; chunk < chunkCount; ++chunk) {
    std::int32_t chunkSize = 0;
    if (input.size() < sizeof chunkSize) {
      throw CrateDataError("a compressed block ends inside its chunk table");
    }
    std::memcpy(&chunkSize, input.data(), sizeof chunkSize);
    input = input.subspan(sizeof chunkSize);
    if (chunkSize <= 0 || static_cast<std::uint64_t>(chunkSize) > input.size()) {
      throw CrateDataError("a compressed chunk's size runs past the end of its block");
    }
    // Each chunk lands right after the bytes already written; decompressBlock never writes past
    // the span it gets, so `written` stays within `output.size()`.
    written +=
        decompressBlock(input.first(static_cast<std::size_t>(chunkSize)), output.subspan(written));
    input = input.subspan(static_cast<std::size_t>(chunkSize));
  }
  return written;
}

std::vector<std::uint8_t> decompressChunkedLz4(std::span<const std::uint8_t> compressed,
                                               std::uint64_t capacity) {
  // Checked here as well, so a hostile capacity is refused before the vector below is allocated.
  checkCapacity(compressed.size(), capacity);
  std::vector<std::uint8_t> output(capacity);
  output.resize(decompressChunkedLz4Into(compressed, output));
  return output;
}

}  // namespace orvanel::import::usd::detail
