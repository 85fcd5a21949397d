#include "platform/image/image_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/image/image_error.h"
#include "platform/image/image_reduction.h"
#include "platform/image/png_codec.h"
#include "support/temporary_test_directory.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace orvanel::image {
namespace {

RgbaImage opaqueQuadrants(int size) {
  RgbaImage image(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      std::uint8_t* p = image.pixel(x, y);
      p[0] = x < size / 2 ? 255 : 0;
      p[1] = y < size / 2 ? 255 : 0;
      p[2] = 40;
      p[3] = 255;
    }
  }
  return image;
}

void append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

std::vector<std::uint8_t> writeWithStb(const std::string& format, const RgbaImage& image) {
  std::vector<std::uint8_t> out;
  const void* data = image.pixels.data();
  if (format == "bmp") {
    stbi_write_bmp_to_func(append, &out, image.width, image.height, 4, data);
  } else if (format == "tga") {
    stbi_write_tga_to_func(append, &out, image.width, image.height, 4, data);
  } else if (format == "jpg") {
    stbi_write_jpg_to_func(append, &out, image.width, image.height, 4, data, 100);
  }
  return out;
}

TEST(ImageDecoderTest, DecodesEveryFormatTopRowFirst) {
  const RgbaImage source = opaqueQuadrants(16);
  for (const std::string format : {"png", "bmp", "tga", "jpg"}) {
    const std::vector<std::uint8_t> bytes =
        format == "png" ? encodePng(source) : writeWithStb(format, source);
    const RgbaImage image = decodeImage(bytes, 16);
    ASSERT_EQ(image.width, 16) << format;
    ASSERT_EQ(image.height, 16) << format;
    const int tolerance = format == "jpg" ? 12 : 0;
    for (auto [x, y] : {std::pair{0, 0}, std::pair{15, 0}, std::pair{0, 15}, std::pair{15, 15}}) {
      for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(image.pixel(x, y)[c], source.pixel(x, y)[c], tolerance)
            << format << " at " << x << "," << y << " channel " << c;
      }
    }
  }
}

// (A JPEG is scaled by its decoder instead: see jpeg_decoder_test.cpp.)
TEST(ImageDecoderTest, AReducedDecodeIsTheWholeDecodeHalved) {
  const RgbaImage source = opaqueQuadrants(21);
  for (const std::string format : {"bmp", "tga"}) {
    const std::vector<std::uint8_t> bytes = writeWithStb(format, source);
    for (int halvings : {1, 3}) {
      const RgbaImage reduced = decodeImage(bytes, 32, halvings);
      EXPECT_EQ(reduced.width, halvedSide(21, halvings)) << format;
      EXPECT_EQ(reduced.pixels, halveImage(decodeImage(bytes, 32), halvings).pixels) << format;
    }
  }
}

TEST(ImageDecoderTest, KeepsStraightAlphaOfPng) {
  RgbaImage source(2, 1);
  source.pixels = {200, 100, 50, 64, 0, 0, 0, 0};
  EXPECT_EQ(decodeImage(encodePng(source), 8).pixels, source.pixels);
}

TEST(ImageDecoderTest, RefusesImagesWiderOrTallerThanTheLimit) {
  for (auto [w, h] : {std::pair{17, 4}, std::pair{4, 17}}) {
    try {
      decodeImage(encodePng(RgbaImage(w, h)), 16);
      FAIL() << w << " x " << h;
    } catch (const ImageError& error) {
      EXPECT_EQ(error.kind(), ImageError::Kind::imageTooLarge);
      EXPECT_NE(error.description().find("16"), std::string::npos);
    }
  }
  EXPECT_NO_THROW(decodeImage(encodePng(RgbaImage(16, 16)), 16));
}

TEST(ImageDecoderTest, CorruptOrUnknownBytesAreTypedErrors) {
  std::vector<std::uint8_t> png = encodePng(opaqueQuadrants(32));
  std::vector<std::uint8_t> truncated(png.begin(), png.begin() + 60);
  std::vector<std::uint8_t> garbled = png;
  for (std::size_t i = 40; i < garbled.size(); i += 3) {
    garbled[i] ^= 0x5a;
  }
  std::vector<std::uint8_t> jpeg = writeWithStb("jpg", opaqueQuadrants(32));
  std::vector<std::uint8_t> cutJpeg(jpeg.begin(), jpeg.begin() + 30);
  const std::vector<std::vector<std::uint8_t>> inputs = {
      {}, {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, truncated, garbled, cutJpeg};
  for (const auto& input : inputs) {
    try {
      decodeImage(input, 4096);
      // A garbled file may still decode to something; it must then respect the limit.
    } catch (const ImageError& error) {
      EXPECT_EQ(error.kind(), ImageError::Kind::imageUndecodable) << error.description();
    }
  }
  EXPECT_THROW(decodeImage({}, 16), ImageError);
  EXPECT_THROW(decodeImage(truncated, 4096), ImageError);
}

}  // namespace
}  // namespace orvanel::image

namespace orvanel::image {
namespace {

void appendBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

// A PNG whose header announces `width` x `height` RGBA pixels, followed by a few bytes of
// image data that could never fill them: enough for the header check, which must refuse it
// before any pixel is decoded.
std::vector<std::uint8_t> pngAnnouncing(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
    appendBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    appendBigEndian32(out, 0);  // the decoder does not check CRCs
  };
  std::vector<std::uint8_t> header;
  appendBigEndian32(header, width);
  appendBigEndian32(header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});
  chunk("IHDR", header);
  chunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
  chunk("IEND", {});
  return out;
}

// A progressive 8 x 8 greyscale JPEG header followed by `scans` start-of-scan segments, each with
// a little entropy-coded data holding a stuffed 0xFF and a restart marker.
std::vector<std::uint8_t> jpegWithScans(int scans) {
  std::vector<std::uint8_t> out = {0xFF, 0xD8};
  out.insert(out.end(),
             {0xFF, 0xC2, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00});
  for (int i = 0; i < scans; ++i) {
    out.insert(out.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
    out.insert(out.end(), {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56});
  }
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

ImageError::Kind failureKind(const std::vector<std::uint8_t>& bytes) {
  try {
    decodeImage(bytes, kMaximumTextureSide);
  } catch (const ImageError& error) {
    return error.kind();
  }
  ADD_FAILURE() << "decoded";
  return ImageError::Kind::canvasCreationFailed;
}

TEST(ImageDecoderLimitsTest, ImagesWithTooManyPixelsAreRefusedFromTheirHeader) {
  // 16384 x 16384 keeps within the side limit but holds four times the pixels one image may
  // have; a 16384 x 4097 strip is just past it; 8192 x 8192 is allowed and fails for want of
  // data.
  EXPECT_EQ(failureKind(pngAnnouncing(16384, 16384)), ImageError::Kind::pixelLimitExceeded);
  EXPECT_EQ(failureKind(pngAnnouncing(16384, 4097)), ImageError::Kind::pixelLimitExceeded);
  EXPECT_EQ(failureKind(pngAnnouncing(8192, 8192)), ImageError::Kind::imageUndecodable);
}

// Deflate expands a byte to at most 1032: a PNG of a few bytes cannot hold millions of pixels,
// and is refused from its header, in memory and as a file alike.
TEST(ImageDecoderLimitsTest, APngDeclaringMoreThanDeflateCanExpandItsDataToIsRefused) {
  const std::vector<std::uint8_t> bytes = pngAnnouncing(8192, 8192);
  try {
    readImageHeader(bytes, kMaximumTextureSide);
    FAIL();
  } catch (const ImageError& error) {
    EXPECT_EQ(error.description(),
              "The image could not be decoded: the image's " + std::to_string(bytes.size()) +
                  " bytes cannot hold the 8192 x 8192 pixels its header declares.");
  }
  testing::TemporaryTestDirectory folder;
  const auto path = folder.writeFile("big.png", std::string(bytes.begin(), bytes.end()));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_THROW(readImageHeader(fd, kMaximumTextureSide), ImageError);
  ::close(fd);
  // Within what its bytes can expand to, the same header is read.
  EXPECT_EQ(readImageHeader(pngAnnouncing(64, 64), kMaximumTextureSide).size, (ImageSize{64, 64}));
}

// The size a file's header declares is read without its pixels (this one has none to give),
// from the file's start wherever the descriptor stands, and within the same limits.
TEST(ImageDecoderLimitsTest, AFilesSizeIsReadFromItsHeaderAlone) {
  testing::TemporaryTestDirectory folder;
  const auto fileOf = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    return folder.writeFile(name, std::string(bytes.begin(), bytes.end()));
  };
  const auto sizeOf = [](const std::filesystem::path& path, int maximumSide) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ::lseek(fd, 0, SEEK_END);
    try {
      const ImageSize size = readImageHeader(fd, maximumSide).size;
      ::close(fd);
      return size;
    } catch (...) {
      ::close(fd);
      throw;
    }
  };
  EXPECT_EQ(sizeOf(fileOf("wide.png", pngAnnouncing(64, 32)), kMaximumTextureSide),
            (ImageSize{64, 32}));
  EXPECT_EQ(sizeOf(fileOf("q.jpg", writeWithStb("jpg", opaqueQuadrants(32))), 64),
            (ImageSize{32, 32}));
  EXPECT_THROW(sizeOf(fileOf("wide.png", pngAnnouncing(64, 32)), 32), ImageError);
  EXPECT_THROW(sizeOf(fileOf("huge.png", pngAnnouncing(16384, 16384)), kMaximumTextureSide),
               ImageError);
  EXPECT_THROW(sizeOf(fileOf("empty.png", {}), 64), ImageError);
  EXPECT_THROW(sizeOf(fileOf("text.png", {'h', 'e', 'l', 'l', 'o'}), 64), ImageError);
}

TEST(ImageDecoderLimitsTest, JpegScansAreCountedAcrossEntropyCodedData) {
  EXPECT_EQ(jpegScanCount(jpegWithScans(3)), 3);
  EXPECT_EQ(jpegScanCount(jpegWithScans(kMaximumJpegScans + 1)), kMaximumJpegScans + 1);
  EXPECT_EQ(jpegScanCount(writeWithStb("jpg", opaqueQuadrants(32))), 1);
  EXPECT_EQ(jpegScanCount(encodePng(RgbaImage(2, 2))), 0);
  // A length that runs past the end stops the count instead of reading on.
  EXPECT_EQ(jpegScanCount(std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xDA, 0xFF}), 1);

  EXPECT_EQ(failureKind(jpegWithScans(kMaximumJpegScans + 1)), ImageError::Kind::imageUndecodable);
  try {
    decodeImage(jpegWithScans(2000), kMaximumTextureSide);
    FAIL();
  } catch (const ImageError& error) {
    EXPECT_EQ(error.description(),
              "The image could not be decoded: the JPEG has more than 100 scans.");
  }
}

}  // namespace
}  // namespace orvanel::image
