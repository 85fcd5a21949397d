/*
 * Decodes USD's delta-coded integer blocks, both raw and wrapped in chunked LZ4. readCompressed
 * reads the block's size and bytes from the cursor, checks the claimed count against what that
 * many compressed bytes could expand to, charges the budget, decompresses into a scratch buffer
 * and passes it to decode. decode reads the common delta, then the 2-bit codes, then the
 * variable-width deltas, keeping a running sum. The public functions only pick the 32-bit or
 * 64-bit instantiation.
 */
#include "import/usd/crate/detail/integer_coding.h"

#include "import/usd/crate/detail/chunked_lz4.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

namespace orvanel::import::usd::detail {
namespace {

// Names the three delta widths that codes 1, 2 and 3 select, from narrowest to widest.
template <class Small, class Medium, class Large>
struct Widths {
  using SmallType = Small;
  using MediumType = Medium;
  using LargeType = Large;
};

// 4-byte integers take 1, 2 or 4-byte deltas; any other size takes 2, 4 or 8.
template <class Int>
using DeltaWidths =
    std::conditional_t<sizeof(Int) == 4, Widths<std::int8_t, std::int16_t, std::int32_t>,
                       Widths<std::int16_t, std::int32_t, std::int64_t>>;

template <class T>
T readAt(std::span<const std::uint8_t> bytes, std::uint64_t& position) {
  // Written as a subtraction so position + sizeof(T) cannot wrap; position never exceeds the size,
  // because it only advances after a check passes.
  if (bytes.size() - position < sizeof(T)) {
    throw CrateDataError("a block of coded integers ends before its last integer");
  }
  // memcpy allows unaligned reads; the bytes are taken in host byte order.
  T value;
  std::memcpy(&value, bytes.data() + position, sizeof(T));
  position += sizeof(T);
  return value;
}

template <class Int>
void decode(std::span<const std::uint8_t> encoded, std::span<Int> out) {
  using Unsigned = std::make_unsigned_t<Int>;
  using W = DeltaWidths<Int>;
  if (out.empty()) {
    return;
  }
  std::uint64_t position = 0;
  const auto common = static_cast<Unsigned>(readAt<Int>(encoded, position));
  // The codes are rounded up to whole bytes, so 5 integers need (10 + 7) / 8 = 2 bytes.
  const std::uint64_t codeBytes = (out.size() * 2 + 7) / 8;
  if (encoded.size() - position < codeBytes) {
    throw CrateDataError("a block of coded integers ends inside its codes");
  }
  const std::uint8_t* codes = encoded.data() + position;
  position += codeBytes;
  Unsigned previous = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    Unsigned delta = common;
    // Integer i's code is in byte i / 4 at bit 2 * (i % 4), so i = 5 uses bits 2 and 3 of byte 1.
    switch ((codes[i / 4] >> (2 * (i % 4))) & 3) {
      case 0:
        break;
      case 1:
        // The delta is sign-extended to Int and then taken as unsigned, so a negative delta
        // subtracts when it is added.
        delta = static_cast<Unsigned>(
            static_cast<Int>(readAt<typename W::SmallType>(encoded, position)));
        break;
      case 2:
        delta = static_cast<Unsigned>(
            static_cast<Int>(readAt<typename W::MediumType>(encoded, position)));
        break;
      default:
        delta = static_cast<Unsigned>(
            static_cast<Int>(readAt<typename W::LargeType>(encoded, position)));
        break;
    }
    // Unsigned addition wraps instead of overflowing, so with 32-bit integers a previous value of
    // 10 plus a delta of -3 (0xFFFFFFFD) gives 7.
    previous = static_cast<Unsigned>(previous + delta);
    out[i] = static_cast<Int>(previous);
  }
}

template <class Int>
std::vector<Int> readCompressed(CrateCursor& cursor, std::uint64_t count,
                                CrateDecodeBudget& budget) {
  // The size and bytes are read before the zero-count return, so the cursor always moves past the
  // block.
  const auto compressedSize = cursor.read<std::uint64_t>();
  const auto compressed = cursor.readBytes(compressedSize);
  if (count == 0) {
    return {};
  }
  // Even when every integer takes the common delta, the codes alone need count / 4 bytes,
  // which bounds the count a block of this size can hold.
  const std::uint64_t maxOutput = std::min(maxLz4Expansion(compressedSize), maxLz4BlockOutput);
  // The first test keeps count * 2 from overflowing. For 100 int32 values the codes and common
  // delta need 4 + 25 = 29 bytes of output, so a block that cannot expand that far is refused
  // before anything is allocated.
  if (count > std::numeric_limits<std::uint64_t>::max() / 8 ||
      sizeof(Int) + (count * 2 + 7) / 8 > maxOutput) {
    throw CrateDataError("a block of " + std::to_string(compressedSize) +
                         " compressed bytes claims " + std::to_string(count) + " integers");
  }
  // The worst-case encoded size, capped at what the LZ4 data can produce at most.
  const std::uint64_t capacity = std::min(maxEncodedIntegersSize(count, sizeof(Int)), maxOutput);
  // Both the output vector and the scratch buffer are charged before either is allocated.
  budget.charge(count, sizeof(Int));
  budget.charge(capacity);
  // Left uninitialised: only what the block expands to is written and read.
  const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[capacity]);
  // Only the returned size is passed to decode, so the uninitialised tail is never read; a short
  // result makes decode throw.
  const std::uint64_t size =
      decompressChunkedLz4Into(compressed, std::span<std::uint8_t>(buffer.get(), capacity));
  std::vector<Int> out(count);
  decode<Int>(std::span<const std::uint8_t>(buffer.get(), size), out);
  return out;
}

}  // namespace

// For example, 3 four-byte integers: 4 + 1 + 12 = 17 bytes.
std::uint64_t maxEncodedIntegersSize(std::uint64_t count, std::uint64_t intSize) {
  return intSize + (count * 2 + 7) / 8 + count * intSize;
}

void decodeIntegers(std::span<const std::uint8_t> encoded, std::span<std::int32_t> out) {
  decode<std::int32_t>(encoded, out);
}

void decodeIntegers(std::span<const std::uint8_t> encoded, std::span<std::int64_t> out) {
  decode<std::int64_t>(encoded, out);
}

std::vector<std::int32_t> readCompressedIntegers32(CrateCursor& cursor, std::uint64_t count,
                                                   CrateDecodeBudget& budget) {
  return readCompressed<std::int32_t>(cursor, count, budget);
}

std::vector<std::int64_t> readCompressedIntegers64(CrateCursor& cursor, std::uint64_t count,
                                                   CrateDecodeBudget& budget) {
  return readCompressed<std::int64_t>(cursor, count, budget);
}

}  // namespace orvanel::import::usd::detail
