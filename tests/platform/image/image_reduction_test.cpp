/*
 * Tests the halving of RGBA images: halvedSide gives a side after some halvings, and halveImage
 * averages each block with colours weighted by alpha. Two helpers turn a list of texels into an
 * image and back, so that each case can be written as texels in row order and compared whole.
 */
#include "platform/image/image_reduction.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace orvanel::image {
namespace {

using Texel = std::array<std::uint8_t, 4>;

// Texels fill the image in row order, four bytes each; the list must hold no more than width x
// height texels, and any texels it does not reach keep what RgbaImage(width, height) gave them.
RgbaImage imageOf(int width, int height, const std::vector<Texel>& texels) {
  RgbaImage image(width, height);
  for (std::size_t i = 0; i < texels.size(); ++i) {
    std::copy(texels[i].begin(), texels[i].end(), image.pixels.begin() + 4 * i);
  }
  return image;
}

// Every texel is read back, so the comparison covers the whole result and not only the texels a
// case lists.
std::vector<Texel> texelsOf(const RgbaImage& image) {
  std::vector<Texel> texels(image.pixels.size() / 4);
  for (std::size_t i = 0; i < texels.size(); ++i) {
    std::copy_n(image.pixels.begin() + 4 * i, 4, texels[i].begin());
  }
  return texels;
}

TEST(ImageReductionTest, EachHalvingTakesHalfOfASideRoundedUp) {
  EXPECT_EQ(halvedSide(2048, 1), 1024);
  // Halving rounds up: 2049 gives 1025, not 1024.
  EXPECT_EQ(halvedSide(2049, 1), 1025);
  EXPECT_EQ(halvedSide(8192, 5), 256);
  // A side never drops below 1: 3 gives 2, then 1, and stays 1 for the remaining halvings.
  EXPECT_EQ(halvedSide(3, 4), 1);
  EXPECT_EQ(halvedSide(7, 0), 7);
}

// Each texel of the result is the mean of the block it covers; colours are weighted by alpha, so
// a transparent texel (often of an arbitrary colour in a cut-out) lends its block no colour.
TEST(ImageReductionTest, BlocksAreAveragedWithColoursWeightedByAlpha) {
  struct Case {
    const char* label;
    int width, height, halvings;
    std::vector<Texel> texels;
    int resultWidth, resultHeight;
    std::vector<Texel> expected;
  };
  // In "alpha weighs the colours" red is 255 x 51 / (51 + 204) = 51 and blue 255 x 204 / 255 =
  // 204, while alpha is the plain mean 127.5, rounded to 128.
  const Case cases[] = {
      {"a 2 x 2 block",
       2,
       2,
       1,
       {{0, 0, 0, 255}, {100, 10, 0, 255}, {200, 20, 0, 255}, {100, 10, 1, 255}},
       1,
       1,
       {{100, 10, 0, 255}}},
      {"a transparent texel lends no colour",
       2,
       1,
       1,
       {{255, 0, 0, 255}, {0, 255, 0, 0}},
       1,
       1,
       {{255, 0, 0, 128}}},
      {"alpha weighs the colours",
       2,
       1,
       1,
       {{255, 0, 0, 51}, {0, 0, 255, 204}},
       1,
       1,
       {{51, 0, 204, 128}}},
      {"a transparent block keeps the plain mean",
       2,
       1,
       1,
       {{200, 0, 0, 0}, {0, 0, 100, 0}},
       1,
       1,
       {{100, 0, 50, 0}}},
      {"the last column and row stand alone",
       3,
       3,
       1,
       {{10, 0, 0, 255},
        {30, 0, 0, 255},
        {90, 0, 0, 255},
        {10, 0, 0, 255},
        {30, 0, 0, 255},
        {90, 0, 0, 255},
        {0, 50, 0, 255},
        {0, 70, 0, 255},
        {0, 0, 9, 255}},
       2,
       2,
       {{20, 0, 0, 255}, {90, 0, 0, 255}, {0, 60, 0, 255}, {0, 0, 9, 255}}},
      {"two halvings at once",
       4,
       4,
       2,
       std::vector<Texel>(16, Texel{16, 32, 64, 255}),
       1,
       1,
       {{16, 32, 64, 255}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The size is checked apart from the texels, so a wrong size is reported on its own rather
    // than only as a list of texels of the wrong length.
    const RgbaImage reduced = halveImage(imageOf(c.width, c.height, c.texels), c.halvings);
    EXPECT_EQ(reduced.width, c.resultWidth);
    EXPECT_EQ(reduced.height, c.resultHeight);
    EXPECT_EQ(texelsOf(reduced), c.expected);
  }
}

}  // namespace
}  // namespace orvanel::image
