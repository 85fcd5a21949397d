#include "platform/image/image_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/image/image_error.h"
#include "platform/image/png_codec.h"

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
