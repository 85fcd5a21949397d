#include "platform/image/jpeg_decoder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/image/image_error.h"
#include "platform/image/image_reduction.h"
#include "support/jpeg_test_encoder.h"
#include "support/temporary_test_directory.h"

namespace orvanel::image {
namespace {

using testing::encodeJpeg;
using testing::JpegEncoding;

// Red rises to the right, green downwards: smooth, so that a JPEG keeps it closely, and each
// corner different, so that a flipped or shifted image shows.
RgbaImage gradient(int width, int height) {
  RgbaImage image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = image.pixel(x, y);
      p[0] = static_cast<std::uint8_t>(x * 255 / std::max(width - 1, 1));
      p[1] = static_cast<std::uint8_t>(y * 255 / std::max(height - 1, 1));
      p[2] = 128;
      p[3] = 255;
    }
  }
  return image;
}

struct Difference {
  double mean = 0;
  int largest = 0;
};

Difference differenceOf(const RgbaImage& a, const RgbaImage& b) {
  Difference difference;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const int d = std::abs(a.pixels[i] - b.pixels[i]);
    difference.mean += d;
    difference.largest = std::max(difference.largest, d);
  }
  difference.mean /= static_cast<double>(a.pixels.size());
  return difference;
}

std::string refusal(const std::vector<std::uint8_t>& bytes, ImageSize declared) {
  try {
    decodeJpeg(bytes, declared, 0);
  } catch (const ImageError& error) {
    EXPECT_EQ(error.kind(), ImageError::Kind::imageUndecodable);
    return error.description();
  }
  return "";
}

// libjpeg scales by 1/2, 1/4 or 1/8 while it decodes and the rows are halved further: whatever
// the halvings, the result has the planned size and shows what the whole image halved shows.
TEST(JpegDecoderTest, ScaledDecodesHaveThePlannedSizeAndLookLikeTheWholeImageHalved) {
  struct Case {
    const char* label;
    ImageSize size;
    JpegEncoding encoding;
  };
  const Case cases[] = {
      {"baseline", {64, 64}, {}},         {"odd sides", {37, 21}, {}},
      {"a strip", {300, 7}, {}},          {"progressive", {64, 48}, {.progressive = true}},
      {"grey", {40, 40}, {.grey = true}},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> bytes =
        encodeJpeg(gradient(c.size.width, c.size.height), c.encoding);
    EXPECT_EQ(readJpegHeader(bytes).size, c.size) << c.label;
    const RgbaImage whole = decodeJpeg(bytes, c.size, 0);
    for (int halvings = 0; halvings <= 5; ++halvings) {
      SCOPED_TRACE(std::string(c.label) + ", halvings " + std::to_string(halvings));
      const RgbaImage reduced = decodeJpeg(bytes, c.size, halvings);
      ASSERT_EQ((ImageSize{reduced.width, reduced.height}), plannedSize(c.size, {halvings, false}));
      // The scaled transform also weighs the rows and columns a JPEG repeats to fill its last
      // blocks, which the partial blocks of a strip or of odd sides show most; a flipped or
      // shifted image would differ by far more.
      const Difference difference = differenceOf(reduced, halveImage(whole, halvings));
      EXPECT_LE(difference.mean, 6.0);
      EXPECT_LE(difference.largest, 24);
    }
  }
}

// A progressive JPEG is decoded from coefficients libjpeg keeps for the whole image, 64 for each
// block of each component; a JPEG of one scan is decoded a row of blocks at a time.
TEST(JpegDecoderTest, CountsTheCoefficientsAProgressiveDecodeHolds) {
  const RgbaImage image = gradient(64, 48);
  // 8 x 6 blocks of luma and 4 x 3 of each chroma component (halved both ways).
  EXPECT_EQ(readJpegHeader(encodeJpeg(image, {.progressive = true})).heldCoefficients(),
            64u * (48 + 12 + 12));
  EXPECT_EQ(
      readJpegHeader(encodeJpeg(image, {.progressive = true, .grey = true})).heldCoefficients(),
      64u * 48);
  EXPECT_EQ(readJpegHeader(encodeJpeg(image)).heldCoefficients(), 0u);
}

TEST(JpegDecoderTest, EveryColourSpaceBecomesOpaqueRgb) {
  RgbaImage flat(16, 16);
  for (std::size_t i = 0; i < flat.pixels.size(); i += 4) {
    flat.pixels[i] = 200;
    flat.pixels[i + 1] = 100;
    flat.pixels[i + 2] = 50;
    flat.pixels[i + 3] = 128;
  }
  struct Case {
    const char* label;
    JpegEncoding encoding;
    std::uint8_t expected[4];
  };
  const Case cases[] = {
      {"YCbCr", {}, {200, 100, 50, 255}},
      {"grey", {.grey = true}, {124, 124, 124, 255}},
      // Stored inverted: each colour times black.
      {"CMYK", {.cmyk = true}, {100, 50, 25, 255}},
  };
  for (const Case& c : cases) {
    const RgbaImage image = decodeJpeg(encodeJpeg(flat, c.encoding), {16, 16}, 0);
    for (int channel = 0; channel < 4; ++channel) {
      EXPECT_NEAR(image.pixel(8, 8)[channel], c.expected[channel], 3)
          << c.label << " channel " << channel;
    }
  }
}

// Data that ends early would decode with grey where it is missing: the image is unusable. A
// JPEG of one scan whose data lacks only its end marker has all its pixels and decodes.
TEST(JpegDecoderTest, DataThatEndsEarlyMakesTheImageUnusable) {
  const RgbaImage image = gradient(64, 64);
  const std::vector<std::uint8_t> baseline = encodeJpeg(image);
  const std::vector<std::uint8_t> progressive = encodeJpeg(image, {.progressive = true});
  const auto cut = [](const std::vector<std::uint8_t>& bytes, std::size_t keep) {
    return std::vector<std::uint8_t>(bytes.begin(),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(keep));
  };
  EXPECT_NE(refusal(cut(baseline, baseline.size() * 2 / 3), {64, 64}).find("premature end"),
            std::string::npos);
  EXPECT_NE(refusal(cut(progressive, progressive.size() * 2 / 3), {64, 64}), "");
  EXPECT_NE(refusal(cut(progressive, progressive.size() - 2), {64, 64}), "");
  EXPECT_EQ(refusal(cut(baseline, baseline.size() - 2), {64, 64}), "");
}

// Arithmetic coding can describe many blocks in less than a bit each (and encoders do not write
// it): such JPEGs are refused from their header.
TEST(JpegDecoderTest, RefusesArithmeticCoding) {
  try {
    readJpegHeader(encodeJpeg(gradient(16, 16), {.arithmetic = true}));
    FAIL();
  } catch (const ImageError& error) {
    EXPECT_EQ(error.description(),
              "The image could not be decoded: arithmetic-coded JPEGs are not supported.");
  }
}

// Each scan of a progressive JPEG is another pass over the whole image: the decoder counts them
// as it reads and stops past the limit.
TEST(JpegDecoderTest, DecodesUpToTheScanLimit) {
  const RgbaImage image = gradient(32, 32);
  EXPECT_EQ(refusal(testing::encodeJpegInScans(image, kMaximumJpegScans), {32, 32}), "");
  const std::vector<std::uint8_t> tooMany =
      testing::encodeJpegInScans(image, kMaximumJpegScans + 1);
  EXPECT_EQ(jpegScanCount(tooMany), kMaximumJpegScans + 1);
  EXPECT_EQ(refusal(tooMany, {32, 32}),
            "The image could not be decoded: the JPEG has more than 100 scans.");
}

// A file's header is read from its start, wherever the descriptor stands, skipping a segment
// longer than what is read at a time; a file that ends inside its header is refused.
TEST(JpegDecoderTest, ReadsTheSizeOfAFileFromItsHeader) {
  testing::TemporaryTestDirectory folder;
  const std::vector<std::uint8_t> bytes =
      encodeJpeg(gradient(48, 20), {.applicationBytes = 10'000});
  const auto sizeOf = [&](const std::vector<std::uint8_t>& contents) {
    const auto path = folder.writeFile("t.jpg", std::string(contents.begin(), contents.end()));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ::lseek(fd, 0, SEEK_END);
    try {
      const ImageSize size = readJpegHeader(fd).size;
      ::close(fd);
      return size;
    } catch (...) {
      ::close(fd);
      throw;
    }
  };
  EXPECT_EQ(sizeOf(bytes), (ImageSize{48, 20}));
  EXPECT_THROW(sizeOf(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 9'000)), ImageError);
}

}  // namespace
}  // namespace orvanel::image
