#include "render/contact_sheet_canvas.h"

#include <gtest/gtest.h>

#include "platform/image/png_codec.h"
#include "render/contact_sheet_render_error.h"

namespace orvanel {
namespace {

image::RgbaImage solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                       std::uint8_t a) {
  image::RgbaImage result(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = result.pixel(x, y);
      p[0] = r;
      p[1] = g;
      p[2] = b;
      p[3] = a;
    }
  }
  return result;
}

std::array<int, 4> at(const image::RgbaImage& image, int x, int y) {
  const std::uint8_t* p = image.pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

TEST(ContactSheetCanvas, OnePixelCanvasEncodesToAValidPng) {
  ContactSheetCanvas canvas(1, 1, std::nullopt);
  const auto bytes = canvas.encodePng(RenderCancellation());
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(bytes[1], 'P');
  const auto decoded = image::decodePng(bytes);
  EXPECT_EQ(decoded.width, 1);
  EXPECT_EQ(decoded.height, 1);
  EXPECT_EQ(at(decoded, 0, 0), (std::array<int, 4>{0, 0, 0, 0}));
}

TEST(ContactSheetCanvas, BackgroundFillsEveryPixelOutsideTheTiles) {
  struct Case {
    std::optional<image::SrgbColor> background;
    std::array<int, 4> expected;
  };
  const Case cases[] = {
      {std::nullopt, {0, 0, 0, 0}},
      {image::SrgbColor{1.0, 0.0, 0.0, 1.0}, {255, 0, 0, 255}},
      {image::SrgbColor{0.0, 0.0, 1.0, 0.5}, {0, 0, 255, 128}},
  };
  for (const Case& c : cases) {
    ContactSheetCanvas canvas(40, 30, c.background);
    // A tile at (10, 5) from the bottom-left, 8 × 6, scaled from a 2 × 2 image.
    canvas.draw(solid(2, 2, 0, 255, 0, 255), image::CanvasRect{10, 5, 8, 6});
    const auto decoded = image::decodePng(canvas.encodePng(RenderCancellation()));
    ASSERT_EQ(decoded.width, 40);
    ASSERT_EQ(decoded.height, 30);
    EXPECT_EQ(at(decoded, 0, 0), c.expected);
    EXPECT_EQ(at(decoded, 39, 29), c.expected);
    EXPECT_EQ(at(decoded, 9, 20), c.expected);
    // Top-left row of the tile: 30 − 5 − 6 = 19; bottom row 24.
    EXPECT_EQ(at(decoded, 10, 19), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(at(decoded, 17, 24), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(at(decoded, 18, 24), c.expected);
    EXPECT_EQ(at(decoded, 10, 25), c.expected);
  }
}

TEST(ContactSheetCanvas, CancellationStopsTheEncoding) {
  ContactSheetCanvas canvas(4, 4, std::nullopt);
  RenderCancellation cancellation;
  cancellation.request();
  EXPECT_THROW(canvas.encodePng(cancellation), RenderCancelledError);
}

TEST(ContactSheetCanvas, ImpossibleSizesAreBitmapFailures) {
  try {
    ContactSheetCanvas canvas(0, 10, std::nullopt);
    FAIL() << "no error";
  } catch (const ContactSheetRenderError& error) {
    EXPECT_EQ(error.kind(), ContactSheetRenderError::Kind::bitmapCreationFailed);
    EXPECT_EQ(error.description(), "The contact-sheet bitmap could not be created.");
  }
}

}  // namespace
}  // namespace orvanel
