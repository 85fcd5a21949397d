#include "platform/image/image_header.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/image_decoder.h"
#include "platform/image/image_error.h"
#include "platform/image/png_codec.h"
#include "support/jpeg_test_encoder.h"
#include "support/temporary_test_directory.h"

namespace orvanel::image {
namespace {

void appendLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

// A TGA header of the given image type (2 true colour, 3 grey, +8 run-length encoded), top row
// first, followed by `data`.
std::vector<std::uint8_t> tga(int type, int width, int height, int bitsPerPixel,
                              const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> out = {0, 0, static_cast<std::uint8_t>(type), 0, 0, 0, 0, 0, 0, 0,
                                   0, 0};
  appendLittleEndian(out, static_cast<std::uint32_t>(width), 2);
  appendLittleEndian(out, static_cast<std::uint32_t>(height), 2);
  out.push_back(static_cast<std::uint8_t>(bitsPerPixel));
  out.push_back(0x20);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// A BMP of `width` x `height` pixels, `bitsPerPixel` bits each, compressed as `compression`
// says (0 none, 1 RLE8), followed by `data` (its rows, bottom row first); 8-bit images get a
// grey palette.
std::vector<std::uint8_t> bmp(int width, int height, int bitsPerPixel, int compression,
                              const std::vector<std::uint8_t>& data) {
  const std::uint32_t paletteBytes = bitsPerPixel == 8 ? 256 * 4 : 0;
  std::vector<std::uint8_t> out = {'B', 'M'};
  appendLittleEndian(out, static_cast<std::uint32_t>(54 + paletteBytes + data.size()), 4);
  appendLittleEndian(out, 0, 4);
  appendLittleEndian(out, 54 + paletteBytes, 4);
  appendLittleEndian(out, 40, 4);
  appendLittleEndian(out, static_cast<std::uint32_t>(width), 4);
  appendLittleEndian(out, static_cast<std::uint32_t>(height), 4);
  appendLittleEndian(out, 1, 2);
  appendLittleEndian(out, static_cast<std::uint32_t>(bitsPerPixel), 2);
  appendLittleEndian(out, static_cast<std::uint32_t>(compression), 4);
  for (int i = 0; i < 5; ++i) {
    appendLittleEndian(out, 0, 4);
  }
  for (std::uint32_t i = 0; i < paletteBytes / 4; ++i) {
    out.insert(out.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                           static_cast<std::uint8_t>(i), 0});
  }
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// A valid JPEG with a Huffman table of `codes` codes inserted before its own tables.
std::vector<std::uint8_t> jpegWithHuffmanCodes(int codes) {
  std::vector<std::uint8_t> jpeg = testing::encodeJpeg(RgbaImage(16, 16));
  std::vector<std::uint8_t> table = {0xFF, 0xC4};
  const int length = 2 + 1 + 16 + codes;
  table.push_back(static_cast<std::uint8_t>(length >> 8));
  table.push_back(static_cast<std::uint8_t>(length));
  table.push_back(0x00);  // a DC table, number 0
  std::vector<std::uint8_t> counts(16, 0);
  for (int left = codes, i = 15; left > 0; --i) {
    counts[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::min(left, 255));
    left -= counts[static_cast<std::size_t>(i)];
  }
  table.insert(table.end(), counts.begin(), counts.end());
  table.insert(table.end(), static_cast<std::size_t>(codes), 0x01);
  jpeg.insert(jpeg.begin() + 2, table.begin(), table.end());
  return jpeg;
}

std::string refusal(const std::vector<std::uint8_t>& bytes) {
  try {
    readImageHeader(bytes, kMaximumTextureSide);
  } catch (const ImageError& error) {
    EXPECT_EQ(error.kind(), ImageError::Kind::imageUndecodable) << error.description();
    return error.description();
  }
  return "";
}

std::string refusalOfFile(const std::vector<std::uint8_t>& bytes) {
  testing::TemporaryTestDirectory folder;
  const auto path = folder.writeFile("image", std::string(bytes.begin(), bytes.end()));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::string reason;
  try {
    readImageHeader(fd, kMaximumTextureSide);
  } catch (const ImageError& error) {
    reason = error.description();
  }
  ::close(fd);
  return reason;
}

// Before any pixel is decoded, a header is checked against what its file can hold: an image
// that declares more than it holds is refused from its header, in memory and as a file alike,
// so that a few bytes never make the decoder work through millions of pixels. (A PNG that
// declares more than deflate can expand its data to: image_decoder_test.cpp.)
TEST(ImageHeaderTest, HeadersDeclaringMoreThanTheirFileHoldsAreRefused) {
  struct Case {
    const char* label;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"an RLE TGA of 18 bytes declaring 8192 x 8192", tga(11, 8192, 8192, 8, {}), "cannot hold"},
      {"an RLE TGA whose two packets repeat 256 pixels of 257",
       tga(11, 257, 1, 8, {0xFF, 10, 0xFF, 20}), "cannot hold"},
      {"an uncompressed TGA missing a byte of its last row",
       tga(2, 4, 4, 24, std::vector<std::uint8_t>(47, 9)), "cannot hold"},
      {"a BMP missing a byte of its last row", bmp(4, 4, 24, 0, std::vector<std::uint8_t>(47, 9)),
       "cannot hold"},
      {"an RLE-compressed BMP", bmp(4, 4, 8, 1, {4, 1, 0, 1}), "not of any known type"},
      {"a JPEG with a Huffman table of 2295 codes", jpegWithHuffmanCodes(2295), "Huffman"},
      {"a progressive JPEG of a few hundred bytes declaring 8192 x 8192",
       testing::jpegOfEndOfBandRuns(8192, 3), "cannot hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_NE(refusal(c.bytes).find(c.reason), std::string::npos) << refusal(c.bytes);
    EXPECT_NE(refusalOfFile(c.bytes).find(c.reason), std::string::npos) << refusalOfFile(c.bytes);
    EXPECT_THROW(decodeImage(c.bytes, kMaximumTextureSide), ImageError);
  }
}

// Files that hold exactly what they declare are read and decoded.
TEST(ImageHeaderTest, FilesHoldingWhatTheyDeclareAreDecoded) {
  struct Case {
    const char* label;
    std::vector<std::uint8_t> bytes;
    ImageSize size;
    // The grey level of the first and the last pixel, top row first.
    int first;
    int last;
  };
  const Case cases[] = {
      {"an RLE TGA whose two packets repeat 256 pixels",
       tga(11, 256, 1, 8, {0xFF, 10, 0xFF, 20}),
       {256, 1},
       10,
       20},
      {"an uncompressed TGA", tga(3, 4, 4, 8, std::vector<std::uint8_t>(16, 30)), {4, 4}, 30, 30},
      {"a BMP with all its rows",
       bmp(4, 4, 24, 0, std::vector<std::uint8_t>(48, 40)),
       {4, 4},
       40,
       40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(readImageHeader(c.bytes, kMaximumTextureSide).size, c.size);
    EXPECT_EQ(refusalOfFile(c.bytes), "");
    const RgbaImage image = decodeImage(c.bytes, kMaximumTextureSide);
    ASSERT_EQ(image.width, c.size.width);
    EXPECT_EQ(image.pixel(0, 0)[0], c.first);
    EXPECT_EQ(image.pixel(image.width - 1, image.height - 1)[0], c.last);
  }
}

// The work of a decode counts each pixel, and one more for each byte a decoder holds whole:
// four for each pixel of stb_image's TGA and BMP and libpng's interlaced PNG, two for each
// coefficient libjpeg keeps of a progressive JPEG.
TEST(ImageHeaderTest, TheWorkOfADecodeCountsWhatTheDecoderHoldsWhole) {
  std::vector<std::uint8_t> interlaced = encodePng(RgbaImage(16, 8));
  interlaced[28] = 1;  // the header chunk's interlace method
  const RgbaImage image(16, 8);
  struct Case {
    const char* label;
    std::vector<std::uint8_t> bytes;
    std::uint64_t work;
  };
  const Case cases[] = {
      {"PNG", encodePng(image), 128},
      {"interlaced PNG", interlaced, 5 * 128},
      {"TGA", tga(3, 16, 8, 8, std::vector<std::uint8_t>(128, 0)), 5 * 128},
      {"BMP", bmp(16, 8, 24, 0, std::vector<std::uint8_t>(16 * 8 * 3, 0)), 5 * 128},
      {"baseline JPEG", testing::encodeJpeg(image), 128},
      // Two blocks of luma and one of each chroma component, 64 coefficients each.
      {"progressive JPEG", testing::encodeJpeg(image, {.progressive = true}), 128 + 2 * 4 * 64},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readImageHeader(c.bytes, 64).decodeWork, c.work) << c.label;
  }
}

// A decode goes ahead only while the bytes declare the image it was planned from: the same
// format and size.
TEST(ImageHeaderTest, ADecodeRefusesBytesThatNoLongerDeclareThePlannedImage) {
  const std::vector<std::uint8_t> planned = encodePng(RgbaImage(16, 16));
  const ImageHeader header = readImageHeader(planned, 64);
  EXPECT_EQ(header, (ImageHeader{ImageFormat::png, {16, 16}, 256}));
  const std::vector<std::uint8_t> others[] = {
      encodePng(RgbaImage(64, 64)),
      testing::encodeJpeg(RgbaImage(16, 16)),
      tga(3, 16, 16, 8, std::vector<std::uint8_t>(256, 0)),
  };
  for (const auto& other : others) {
    try {
      decodeImage(other, header, 64, 0);
      ADD_FAILURE() << "decoded";
    } catch (const ImageError& error) {
      EXPECT_EQ(error.kind(), ImageError::Kind::headerChanged);
    }
  }
  RgbaImage white(16, 16);
  white.pixels.assign(white.pixels.size(), 255);
  EXPECT_EQ(decodeImage(encodePng(white), header, 64, 0).pixels, white.pixels);
}

}  // namespace
}  // namespace orvanel::image
