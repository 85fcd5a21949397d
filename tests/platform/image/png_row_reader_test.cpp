/*
 * Checks that readPngRows and decodeImage read every colour type, bit depth, interlacing and
 * transparency chunk as stb_image does. writePng builds each PNG with libpng from samples that
 * vary per pixel, decodedByStb decodes it to the 8-bit RGBA reference, and the parameterised test
 * compares the whole and halved results byte for byte. A second test damages a CRC, which must be
 * ignored, and then the compressed data, which must be refused with a reason.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/image/image_decoder.h"
#include "platform/image/image_error.h"
#include "platform/image/image_reduction.h"
#include "platform/image/png_row_reader.h"

// stb_image decodes the reference: what PNGs decoded before they were read row by row.
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace orvanel::image {
namespace {

// How a test PNG is written: colour type, bit depth, interlacing, and a transparency chunk.
struct PngKind {
  const char* label;
  int colorType;
  int bitDepth;
  bool interlaced = false;
  bool transparency = false;
};

// libpng's write callback: the io pointer is the output vector handed to png_set_write_fn in
// writePng, and each block libpng writes is appended to it.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// The output is in memory, so flushing has nothing to do.
void flushNothing(png_structp) {}

// A palette pixel holds one index; the default case stands for RGB with alpha.
int channelsOf(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
      return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    default:
      return 4;
  }
}

// Packs `samples` (one per channel per pixel, each below 2^bitDepth) into PNG rows.
std::vector<std::vector<std::uint8_t>> packRows(const std::vector<unsigned>& samples, int width,
                                                int height, int channels, int bitDepth) {
  std::vector<std::vector<std::uint8_t>> rows;
  const std::size_t perRow = static_cast<std::size_t>(width) * channels;
  for (int y = 0; y < height; ++y) {
    // A row is rounded up to whole bytes: 13 grey pixels of 1 bit take 13 bits, so 2 bytes.
    std::vector<std::uint8_t> row((perRow * bitDepth + 7) / 8, 0);
    for (std::size_t i = 0; i < perRow; ++i) {
      const unsigned sample = samples[y * perRow + i];
      if (bitDepth == 16) {
        // 16-bit samples are stored most significant byte first, as PNG keeps them.
        row[2 * i] = static_cast<std::uint8_t>(sample >> 8);
        row[2 * i + 1] = static_cast<std::uint8_t>(sample);
      } else if (bitDepth == 8) {
        row[i] = static_cast<std::uint8_t>(sample);
      } else {
        // Samples under 8 bits are packed from the most significant bit down: at depth 2 the
        // sample with i = 1 starts at bit 2 and is shifted by 8 - 2 - 2 = 4, into bits 5 and 4 of
        // byte 0.
        const std::size_t bit = i * bitDepth;
        row[bit / 8] |= static_cast<std::uint8_t>(sample << (8 - bitDepth - bit % 8));
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Writes a PNG of `kind` whose samples vary from pixel to pixel.
std::vector<std::uint8_t> writePng(const PngKind& kind, int width, int height) {
  const int channels = channelsOf(kind.colorType);
  // The largest sample at this depth, e.g. 15 at 4 bits; the modulo below keeps every sample
  // within it.
  const unsigned top = (1u << kind.bitDepth) - 1;
  std::vector<unsigned> samples(static_cast<std::size_t>(width) * height * channels);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<unsigned>((i * 2654435761u) >> 7) % (top + 1);
  }
  std::vector<std::vector<std::uint8_t>> rows =
      packRows(samples, width, height, channels, kind.bitDepth);
  std::vector<png_bytep> rowPointers;
  for (auto& row : rows) {
    rowPointers.push_back(row.data());
  }
  std::vector<png_color> palette;
  std::vector<png_byte> paletteAlpha;
  // A palette image gets top + 1 entries, so every index a sample can take has a colour; every
  // third entry is opaque and the others have their own alpha.
  for (unsigned i = 0; i <= top && kind.colorType == PNG_COLOR_TYPE_PALETTE; ++i) {
    palette.push_back({static_cast<png_byte>(i * 40), static_cast<png_byte>(255 - i * 13),
                       static_cast<png_byte>(i * 7)});
    paletteAlpha.push_back(static_cast<png_byte>(i % 3 == 0 ? 255 : i * 17));
  }
  // The colour key of a grey or RGB image is its first pixel's samples, so at least one pixel
  // matches it; the modulo guards images with fewer than three samples.
  png_color_16 key{};
  key.gray = static_cast<png_uint_16>(samples[0]);
  key.red = static_cast<png_uint_16>(samples[0]);
  key.green = static_cast<png_uint_16>(samples[1 % samples.size()]);
  key.blue = static_cast<png_uint_16>(samples[2 % samples.size()]);

  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports a write error by jumping back here; the failure is recorded and empty bytes
  // returned.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write " << kind.label;
    return {};
  }
  png_set_write_fn(png, &out, appendBytes, flushNothing);
  png_set_IHDR(png, info, width, height, kind.bitDepth, kind.colorType,
               kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  if (kind.colorType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  }
  if (kind.transparency) {
    // A palette image gets an alpha for each entry, any other kind the colour key.
    png_set_tRNS(png, info, paletteAlpha.empty() ? nullptr : paletteAlpha.data(),
                 static_cast<int>(paletteAlpha.size()), paletteAlpha.empty() ? &key : nullptr);
  }
  png_set_rows(png, info, rowPointers.data());
  // With the identity transform the rows are written as packed above.
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// stb_image is asked for 4 components, so every kind comes back as 8-bit RGBA; the unique_ptr
// frees its pixels with stbi_image_free on each return.
RgbaImage decodedByStb(const std::vector<std::uint8_t>& bytes) {
  int width = 0;
  int height = 0;
  int components = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                            &components, 4),
      stbi_image_free);
  // A PNG stb_image cannot read fails the test and yields an empty reference.
  if (!pixels) {
    ADD_FAILURE() << stbi_failure_reason();
    return {};
  }
  RgbaImage image(width, height);
  std::copy_n(pixels.get(), image.pixels.size(), image.pixels.begin());
  return image;
}

class PngRowReaderTest : public ::testing::TestWithParam<PngKind> {};

// Every kind of PNG reads as stb_image read it: expanded to 8-bit RGBA the same way, whole and
// reduced.
TEST_P(PngRowReaderTest, ReadsEveryKindOfPngAsStbImageDid) {
  const PngKind& kind = GetParam();
  const std::vector<std::uint8_t> bytes = writePng(kind, 13, 7);
  const RgbaImage reference = decodedByStb(bytes);
  // With no halvings readPngRows must match the reference exactly.
  EXPECT_EQ(readPngRows(bytes, {13, 7}, 0).pixels, reference.pixels);
  const RgbaImage decoded = decodeImage(bytes, 64);
  ASSERT_EQ(decoded.width, 13);
  ASSERT_EQ(decoded.height, 7);
  EXPECT_EQ(decoded.pixels, reference.pixels);
  // Each reduced decode must equal the reference halved by halveImage; at 4 halvings the width 13
  // goes 7, 4, 2, 1.
  for (int halvings : {1, 2, 4}) {
    const RgbaImage reduced = decodeImage(bytes, 64, halvings);
    EXPECT_EQ(reduced.width, halvedSide(13, halvings)) << halvings;
    EXPECT_EQ(reduced.pixels, halveImage(reference, halvings).pixels) << halvings;
  }
}

// Each instance is named by its label, e.g.
// Kinds/PngRowReaderTest.ReadsEveryKindOfPngAsStbImageDid/rgba8.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PngRowReaderTest,
    ::testing::Values(PngKind{"grey1", PNG_COLOR_TYPE_GRAY, 1},
                      PngKind{"grey2", PNG_COLOR_TYPE_GRAY, 2},
                      PngKind{"grey4", PNG_COLOR_TYPE_GRAY, 4},
                      PngKind{"grey8key", PNG_COLOR_TYPE_GRAY, 8, false, true},
                      PngKind{"grey16", PNG_COLOR_TYPE_GRAY, 16},
                      PngKind{"greyAlpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
                      PngKind{"greyAlpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
                      PngKind{"rgb8", PNG_COLOR_TYPE_RGB, 8},
                      PngKind{"rgb8key", PNG_COLOR_TYPE_RGB, 8, false, true},
                      PngKind{"rgb16", PNG_COLOR_TYPE_RGB, 16},
                      PngKind{"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8},
                      PngKind{"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
                      PngKind{"palette1", PNG_COLOR_TYPE_PALETTE, 1},
                      PngKind{"palette4alpha", PNG_COLOR_TYPE_PALETTE, 4, false, true},
                      PngKind{"palette8alpha", PNG_COLOR_TYPE_PALETTE, 8, false, true},
                      PngKind{"interlacedRgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
                      PngKind{"interlacedPalette2", PNG_COLOR_TYPE_PALETTE, 2, true, true}),
    [](const ::testing::TestParamInfo<PngKind>& info) { return std::string(info.param.label); });

// A damaged checksum does not make the data unusable: the file is read as decoders that do not
// check checksums read it. Data libpng cannot read is refused with its reason.
TEST(PngRowReaderTest, IgnoresDamagedChecksumsAndRefusesDamagedData) {
  const std::vector<std::uint8_t> intact = writePng({"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8}, 9, 5);
  std::vector<std::uint8_t> bytes = intact;
  // The CRC of the IDAT chunk: the four bytes before IEND's length and type.
  const std::size_t iend = bytes.size() - 12;
  bytes[iend - 1] ^= 0xFF;
  // Compared at one halving, so the reduced path also has to read past the damaged checksum.
  EXPECT_EQ(readPngRows(bytes, {9, 5}, 1).pixels, readPngRows(intact, {9, 5}, 1).pixels);

  // The compressed data's first bytes (after the IDAT chunk's length and type) garbled.
  std::vector<std::uint8_t> garbled = intact;
  // Past the 8-byte signature and IHDR's 25 bytes (length 4, type 4, data 13, CRC 4), then IDAT's
  // length and type; this relies on IDAT following IHDR directly, as for this RGBA image without
  // PLTE or tRNS.
  const std::size_t idat = 8 + 25 + 8;
  garbled[idat] ^= 0xFF;
  garbled[idat + 1] ^= 0xFF;
  try {
    readPngRows(garbled, {9, 5}, 0);
    FAIL();
  } catch (const ImageError& error) {
    EXPECT_EQ(error.kind(), ImageError::Kind::imageUndecodable);
    // The description must carry a reason after the prefix, so it is longer than the prefix with
    // an empty reason.
    EXPECT_GT(error.description().size(), std::string("The image could not be decoded: .").size());
  }
}

}  // namespace
}  // namespace orvanel::image
