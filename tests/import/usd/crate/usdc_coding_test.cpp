// USD's integer coding and chunked LZ4 form, checked on hand-made byte tables and on data the
// test support's encoder writes.
#include "import/usd/crate/detail/chunked_lz4.h"
#include "import/usd/crate/detail/crate_data_error.h"
#include "import/usd/crate/detail/integer_coding.h"
#include "support/usdc_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace orvanel::import::usd::detail {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// One hand-made block: `encoded` is fed to decodeIntegers, and the size of `expected` fixes how
// many integers are decoded.
struct CodedCase {
  const char* name;
  std::vector<std::uint8_t> encoded;
  std::vector<std::int32_t> expected;
};

// Common delta, then 2-bit codes (lowest bits first), then the other deltas in order.
const CodedCase codedCases[] = {
    {"all common deltas", {1, 0, 0, 0, 0x00}, {1, 2, 3, 4}},
    {"one byte, two byte and four byte deltas",
     {1, 0, 0, 0, 0b11100100, 0xFE, 0x00, 0x01, 0x40, 0x42, 0x0F, 0x00},
     {1, -1, 255, 1000255}},
    {"the first integer is a delta from zero", {0, 0, 0, 0, 0b01, 0x85}, {-123}},
    {"codes run into a second byte", {2, 0, 0, 0, 0x00, 0b01, 0x07}, {2, 4, 6, 8, 15}},
};

// A trace of the second block: the common delta is 1, and the codes byte 0b11100100 read from its
// lowest bits gives 00, 01, 10, 11 (common, one byte, two bytes, four bytes); the deltas 1, 0xFE =
// -2, 0x0100 = 256 and 0x000F4240 = 1000000 (little-endian) sum to 1, -1, 255, 1000255. In the
// fourth block, the first codes byte covers four common deltas and the second byte's 0b01 gives a
// one-byte delta of 7, so 8 becomes 15.
TEST(UsdIntegerCodingTest, DecodesHandMadeBlocks) {
  for (const CodedCase& c : codedCases) {
    SCOPED_TRACE(c.name);
    // The output is sized beforehand; decodeIntegers fills exactly that many values.
    std::vector<std::int32_t> out(c.expected.size());
    decodeIntegers(c.encoded, out);
    EXPECT_THAT(out, ElementsAreArray(c.expected));
  }
}

TEST(UsdIntegerCodingTest, RoundTripsExtremesInBothWidths) {
  // Going from max to min is the largest step an int32 sequence can take, and the repeated 5 gives
  // a zero delta.
  const std::vector<std::int32_t> values32{0,
                                           std::numeric_limits<std::int32_t>::max(),
                                           std::numeric_limits<std::int32_t>::min(),
                                           5,
                                           5,
                                           6,
                                           -7};
  std::vector<std::int32_t> out32(values32.size());
  decodeIntegers(testing::encodeUsdIntegers(values32), out32);
  EXPECT_EQ(out32, values32);

  // The 64-bit list holds values beyond 32 bits and ends on the minimum, so it covers the wider
  // deltas of the int64 form.
  const std::vector<std::int64_t> values64{1,
                                           std::int64_t{1} << 40,
                                           -(std::int64_t{1} << 50),
                                           3,
                                           70000,
                                           std::numeric_limits<std::int64_t>::min()};
  std::vector<std::int64_t> out64(values64.size());
  decodeIntegers(testing::encodeUsdIntegers(values64), out64);
  EXPECT_EQ(out64, values64);
}

// Each block ends at a different stage: inside the 4-byte common delta, just before the codes, and
// after one of four bytes of a delta that code 0b11 announces.
TEST(UsdIntegerCodingTest, RefusesBlocksThatEndEarly) {
  const std::vector<std::vector<std::uint8_t>> truncated{
      {1, 0},                  // inside the common delta
      {1, 0, 0, 0},            // before the codes
      {1, 0, 0, 0, 0b11, 1}};  // inside a four-byte delta
  for (const auto& encoded : truncated) {
    // Two output slots, so the decoder expects more data than any of these blocks holds.
    std::vector<std::int32_t> out(2);
    EXPECT_THROW(decodeIntegers(encoded, out), CrateDataError);
  }
}

TEST(UsdIntegerCodingTest, RefusesCountsNoCompressedBlockCanHold) {
  // A 10-byte compressed block that claims a billion integers is refused before allocating.
  std::vector<std::uint8_t> file(8 + 10, 0);
  file[0] = 10;
  CrateCursor cursor(file);
  // A budget of 2^40 is far above a billion integers, so the refusal has to come from the block
  // size, not from the budget.
  CrateDecodeBudget budget(std::uint64_t{1} << 40);
  try {
    readCompressedIntegers32(cursor, 1'000'000'000, budget);
    FAIL() << "no error";
  } catch (const CrateDataError& error) {
    EXPECT_THAT(error.what(), HasSubstr("claims 1000000000 integers"));
  }
}

// Bytes repeat with a period of 13 (values 0 to 12), giving input that LZ4 compresses and whose
// errors a byte comparison exposes.
std::vector<std::uint8_t> sampleBytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>((i * 7) % 13);
  return bytes;
}

TEST(ChunkedLz4Test, ReadsOneBlockAndSeveralChunks) {
  const auto original = sampleBytes(10000);
  // 0 chunks is the single-block form; 1 and 3 use the chunk table.
  for (int chunks : {0, 1, 3}) {
    SCOPED_TRACE(chunks);
    const auto compressed = testing::compressUsdLz4(original, chunks);
    EXPECT_EQ(decompressChunkedLz4(compressed, original.size()), original);
  }
}

TEST(ChunkedLz4Test, RefusesOutputBeyondTheDeclaredSize) {
  const auto original = sampleBytes(4000);
  for (int chunks : {0, 2}) {
    const auto compressed = testing::compressUsdLz4(original, chunks);
    // Declaring one byte fewer than the data decompresses to must throw, in both the single-block
    // and the chunked form.
    EXPECT_THROW(decompressChunkedLz4(compressed, original.size() - 1), CrateDataError);
  }
}

TEST(ChunkedLz4Test, RefusesImpossibleSizesBeforeAllocating) {
  // Three bytes of input cannot yield 2^40 bytes; the error must come before any buffer of that
  // size is made.
  const std::vector<std::uint8_t> compressed{0, 0x10, 'a'};
  try {
    decompressChunkedLz4(compressed, std::uint64_t{1} << 40);
    FAIL() << "no error";
  } catch (const CrateDataError& error) {
    EXPECT_THAT(error.what(), HasSubstr("declares an impossible size"));
  }
}

TEST(ChunkedLz4Test, RefusesDamagedBlocksAndChunkTables) {
  const auto good = testing::compressUsdLz4(sampleBytes(3000), 2);
  // Starts from a valid two-chunk block and enlarges one byte of the first chunk's recorded size.
  auto chunkPastEnd = good;
  chunkPastEnd[1] = 0xFF;  // first chunk's size now runs past the block
  // Keeps only the leading byte and overwrites the rest of the single block with 0xFF, so the LZ4
  // data itself is invalid.
  auto garbage = testing::compressUsdLz4(sampleBytes(3000));
  for (std::size_t i = 1; i < garbage.size(); ++i)
    garbage[i] = 0xFF;
  // In order: nothing at all, a three-byte chunk table with no data, the oversized first chunk,
  // the invalid LZ4 stream, and the valid chunked block with its last five bytes cut off.
  const std::vector<std::vector<std::uint8_t>> damaged{
      {},
      {2, 5, 0},
      chunkPastEnd,
      garbage,
      std::vector<std::uint8_t>(good.begin(), good.end() - 5)};
  for (const auto& block : damaged) {
    // 3000 is the true size of each intact input, so every failure comes from the damage alone.
    EXPECT_THROW(decompressChunkedLz4(block, 3000), CrateDataError);
  }
}

}  // namespace
}  // namespace orvanel::import::usd::detail
