/*
 * Tests the PNG codec: encodePng must write the PNG signature followed by IHDR, IDAT and IEND
 * chunks only, give the same bytes for the same pixels, and decodePng must restore every byte and
 * the size. An empty image and unreadable bytes each raise ImageError.
 */
#include "platform/image/png_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/image/image_error.h"

namespace orvanel::image {
namespace {

// Every byte, alpha included, changes from byte to byte, so a round trip that dropped or reordered
// a channel would show.
RgbaImage pattern(int width, int height) {
  RgbaImage image(width, height);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    image.pixels[i] = static_cast<std::uint8_t>((i * 37 + i / 7) & 0xff);
  }
  return image;
}

// Chunk types of a PNG stream, in order.
std::vector<std::string> chunkTypes(const std::vector<std::uint8_t>& png) {
  std::vector<std::string> types;
  // The 8-byte signature is skipped; each chunk is a 4-byte big-endian length, a 4-byte type, the
  // data and a 4-byte CRC, hence the step of 12 + length.
  std::size_t offset = 8;
  while (offset + 8 <= png.size()) {
    const std::uint32_t length = (std::uint32_t{png[offset]} << 24) | (png[offset + 1] << 16) |
                                 (png[offset + 2] << 8) | png[offset + 3];
    types.emplace_back(reinterpret_cast<const char*>(&png[offset + 4]), 4);
    offset += 12 + length;
  }
  return types;
}

TEST(PngCodecTest, RoundTripKeepsEveryByte) {
  for (auto [w, h] : {std::pair{1, 1}, std::pair{7, 3}, std::pair{64, 65}}) {
    const RgbaImage image = pattern(w, h);
    const std::vector<std::uint8_t> png = encodePng(image);
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ((std::vector<std::uint8_t>(png.begin(), png.begin() + 8)),
              (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}));
    const RgbaImage decoded = decodePng(png);
    EXPECT_EQ(decoded.width, w);
    EXPECT_EQ(decoded.height, h);
    EXPECT_EQ(decoded.pixels, image.pixels);
  }
}

TEST(PngCodecTest, SamePixelsGiveSameBytesAndOnlyCriticalChunks) {
  const RgbaImage image = pattern(33, 17);
  const std::vector<std::uint8_t> first = encodePng(image);
  EXPECT_EQ(encodePng(image), first);
  const std::vector<std::string> types = chunkTypes(first);
  ASSERT_GE(types.size(), 3u);
  EXPECT_EQ(types.front(), "IHDR");
  EXPECT_EQ(types.back(), "IEND");
  for (std::size_t i = 1; i + 1 < types.size(); ++i) {
    EXPECT_EQ(types[i], "IDAT");
  }
  // IHDR: 8-bit depth, colour type 6 (RGBA), no interlace.
  EXPECT_EQ(first[24], 8);
  // With IHDR's data from byte 16 (signature 8, length 4, type 4) and width and height 4 bytes
  // each, bit depth is byte 24, colour type byte 25 and interlace method byte 28.
  EXPECT_EQ(first[25], 6);
  EXPECT_EQ(first[28], 0);
}

TEST(PngCodecTest, EmptyImageIsAnEncodingError) {
  try {
    encodePng(RgbaImage{});
    FAIL();
  } catch (const ImageError& error) {
    EXPECT_EQ(error.kind(), ImageError::Kind::pngEncodingFailed);
  }
}

TEST(PngCodecTest, CorruptBytesAreADecodingError) {
  std::vector<std::uint8_t> png = encodePng(pattern(16, 16));
  // The half-length input ends inside the stream's chunks, before IEND.
  const std::vector<std::vector<std::uint8_t>> inputs = {
      {},
      {1, 2, 3},
      std::vector<std::uint8_t>(png.begin(), png.begin() + png.size() / 2),
  };
  for (const auto& input : inputs) {
    EXPECT_THROW(decodePng(input), ImageError);
  }
}

}  // namespace
}  // namespace orvanel::image
