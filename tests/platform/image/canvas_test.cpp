/*
 * Tests Canvas, an RGBA drawing surface. Construction refuses unusable sizes with
 * canvasCreationFailed, and a new canvas is transparent. fill writes one colour as straight-alpha
 * bytes. draw composites an RgbaImage source-over into a rectangle whose origin is the bottom-left
 * corner, clipping what falls off the canvas and scaling the image to the rectangle. The helpers
 * at and solid read one pixel's bytes and build a one-colour image.
 */
#include "platform/image/canvas.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>

#include "platform/image/image_error.h"
#include "support/case_name.h"

namespace orvanel::image {
namespace {

using Bytes = std::array<std::uint8_t, 4>;

// Reads the four bytes at (x, y), where y counts rows from the image's top row, as the rectangle
// test's expectations show.
Bytes at(const RgbaImage& image, int x, int y) {
  const std::uint8_t* p = image.pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

RgbaImage solid(int width, int height, Bytes value) {
  RgbaImage image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::copy(value.begin(), value.end(), image.pixel(x, y));
    }
  }
  return image;
}

TEST(CanvasTest, RefusesUnusableSizes) {
  // 40000 x 1 holds only 40000 pixels yet is refused, so an over-long side alone is enough.
  for (auto [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-1, 1}, std::pair{40000, 1}}) {
    try {
      Canvas canvas(w, h);
      // Reached only when the constructor did not throw.
      FAIL() << w << " x " << h;
    } catch (const ImageError& error) {
      EXPECT_EQ(error.kind(), ImageError::Kind::canvasCreationFailed);
    }
  }
}

TEST(CanvasTest, NewCanvasIsTransparentAndOnePixelWorks) {
  Canvas canvas(1, 1);
  EXPECT_EQ(at(canvas.image(), 0, 0), (Bytes{0, 0, 0, 0}));
}

struct FillCase {
  const char* label;
  SrgbColor color;
  Bytes expected;
};

class CanvasFillTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(CanvasFillTest, FillGivesTheColourBytesWithStraightAlpha) {
  Canvas canvas(3, 2);
  canvas.fill(GetParam().color);
  const RgbaImage image = canvas.image();
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(at(image, x, y), GetParam().expected);
    }
  }
}

// The clear case shows a zero alpha zeroes the colour bytes too; the last case shows channels
// above 1 give 255 and those below 0 or not a number give 0.
INSTANTIATE_TEST_SUITE_P(
    Colours, CanvasFillTest,
    ::testing::Values(FillCase{"white", {1, 1, 1, 1}, {255, 255, 255, 255}},
                      FillCase{"opaque colour", {0.2, 0.4, 0.6, 1}, {51, 102, 153, 255}},
                      FillCase{"half transparent", {1, 0, 0, 0.5}, {255, 0, 0, 128}},
                      FillCase{"clear", {0.5, 0.5, 0.5, 0}, {0, 0, 0, 0}},
                      FillCase{"out of range and not a number",
                               {2, -1, std::numeric_limits<double>::quiet_NaN(), 1},
                               {255, 0, 0, 255}}),
    testing::NamedByLabel());

TEST(CanvasTest, DrawIsSourceOverWithExactRounding) {
  Canvas canvas(1, 1);
  canvas.fill({0, 0, 1, 1});  // opaque blue
  // A rectangle is {x, y, width, height} in canvas pixels.
  canvas.draw(solid(1, 1, {255, 0, 0, 128}), {0, 0, 1, 1});
  // red: 128; blue: round(255 * 127 / 255) = 127.
  EXPECT_EQ(at(canvas.image(), 0, 0), (Bytes{128, 0, 127, 255}));

  Canvas clear(1, 1);
  clear.draw(solid(1, 1, {200, 100, 50, 64}), {0, 0, 1, 1});
  clear.draw(solid(1, 1, {10, 20, 30, 0}), {0, 0, 1, 1});  // fully transparent: no effect
  // Premultiplied: round(200*64/255)=50, round(100*64/255)=25, round(50*64/255)=13; back to
  // straight: round(50*255/64)=199, round(25*255/64)=100, round(13*255/64)=52.
  EXPECT_EQ(at(clear.image(), 0, 0), (Bytes{199, 100, 52, 64}));
}

TEST(CanvasTest, RectanglesUseABottomLeftOriginAndAreClipped) {
  Canvas canvas(4, 4);
  // Lower-left 2x2 quadrant, and a rectangle hanging over the top-right corner.
  canvas.draw(solid(2, 2, {255, 0, 0, 255}), {0, 0, 2, 2});
  // Only canvas column 3, row 3 from the bottom, lies inside; that is the top row, so the green
  // lands at (3, 0) and the rest is clipped.
  canvas.draw(solid(2, 2, {0, 255, 0, 255}), {3, 3, 2, 2});
  const RgbaImage image = canvas.image();
  EXPECT_EQ(at(image, 0, 3), (Bytes{255, 0, 0, 255}));
  EXPECT_EQ(at(image, 1, 2), (Bytes{255, 0, 0, 255}));
  EXPECT_EQ(at(image, 2, 2), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(at(image, 0, 1), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(at(image, 3, 0), (Bytes{0, 255, 0, 255}));
  EXPECT_EQ(at(image, 2, 0), (Bytes{0, 0, 0, 0}));
  // Entirely outside: nothing happens, nothing crashes.
  canvas.draw(solid(2, 2, {0, 0, 255, 255}), {-10, -10, 2, 2});
  canvas.draw(solid(2, 2, {0, 0, 255, 255}), {100, 0, 2, 2});
  // The copy taken before the off-canvas draws must still match, byte for byte.
  EXPECT_EQ(canvas.image().pixels, image.pixels);
}

TEST(CanvasTest, SameSizeDrawKeepsEveryPixelAndItsOrientation) {
  RgbaImage tile(3, 2);
  for (int i = 0; i < 6; ++i) {
    // Red values 0, 40, ... 200 differ per pixel, so any flip, shift or resampling of the tile
    // would change the bytes.
    tile.pixels[static_cast<std::size_t>(i) * 4 + 0] = static_cast<std::uint8_t>(i * 40);
    tile.pixels[static_cast<std::size_t>(i) * 4 + 3] = 255;
  }
  Canvas canvas(3, 2);
  canvas.draw(tile, {0, 0, 3, 2});
  EXPECT_EQ(canvas.image().pixels, tile.pixels);
}

TEST(CanvasTest, ScaledImageFillsTheRectangle) {
  Canvas canvas(8, 8);
  // A 2 x 2 image stretched to 4 x 4 at (2, 2) must fill exactly rows and columns 2 to 5, with its
  // colour kept exactly.
  canvas.draw(solid(2, 2, {10, 20, 30, 255}), {2, 2, 4, 4});
  const RgbaImage image = canvas.image();
  int covered = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
      const Bytes expected = inside ? Bytes{10, 20, 30, 255} : Bytes{0, 0, 0, 0};
      EXPECT_EQ(at(image, x, y), expected) << x << "," << y;
      covered += inside;
    }
  }
  // Confirms the inside test itself picked out 4 x 4 pixels.
  EXPECT_EQ(covered, 16);
}

}  // namespace
}  // namespace orvanel::image
