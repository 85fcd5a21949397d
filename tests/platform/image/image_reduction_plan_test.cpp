#include "platform/image/image_reduction_plan.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvanel::image {
namespace {

// The bytes of a texture of w x h pixels with its smaller levels.
std::uint64_t texture(int w, int h) {
  return ImageSize{w, h}.textureBytes();
}

TEST(ImageReductionPlanTest, ATextureCountsItsSmallerLevels) {
  EXPECT_EQ(texture(1, 1), 4u);
  EXPECT_EQ(texture(4, 4), 4u * (16 + 4 + 1));
  EXPECT_EQ(texture(8, 2), 4u * (16 + 4 + 2 + 1));
  EXPECT_EQ(texture(5, 3), 4u * (15 + 2 + 1));
  // A third more than the image itself, all but the last texel: 4 (4^14 - 1) / 3.
  EXPECT_EQ(texture(8192, 8192), 4 * ((std::uint64_t{1} << 28) - 1) / 3);
}

// How a model's images are fitted to its allowance of texture memory: none reduced while they
// fit; else the largest that can still be halved first (the first of equals), one halving at a
// time, down to 256 pixels on the longer side; an image that cannot fit even so is left out,
// the largest first.
TEST(ImageReductionPlanTest, LargestImagesAreHalvedFirstDownToTheSmallestSide) {
  struct Case {
    const char* label;
    std::vector<ImageSize> sizes;
    std::uint64_t allowance;
    std::vector<PlannedImage> expected;
  };
  const PlannedImage whole;
  const PlannedImage leftOut{0, true};
  const std::uint64_t both = texture(2048, 2048) + texture(1024, 1024);
  const Case cases[] = {
      {"under the allowance", {{2048, 2048}, {1024, 1024}}, both + 1, {whole, whole}},
      {"exactly the allowance", {{2048, 2048}, {1024, 1024}}, both, {whole, whole}},
      {"the largest halved first", {{1024, 1024}, {2048, 2048}}, both - 1, {whole, {1, false}}},
      {"the first of equals", {{2048, 2048}, {2048, 2048}}, both, {{1, false}, whole}},
      {"the smaller levels count",
       {{1024, 1024}, {1024, 1024}},
       9 * (std::uint64_t{1} << 20),
       {{1, false}, whole}},
      {"halved again while it is the largest",
       {{8192, 8192}, {512, 512}},
       texture(2048, 2048) + texture(512, 512),
       {{2, false}, whole}},
      {"sixteen of 8192 within 1.5 GiB", std::vector<ImageSize>(16, {8192, 8192}),
       std::uint64_t{1536} << 20, std::vector<PlannedImage>(16, {1, false})},
      {"a strip keeps its longer side at 256", {{8192, 64}}, 1024, {{5, true}}},
      {"not halved below 256", {{512, 512}}, 350 * 1024, {{1, false}}},
      {"left out at 256", {{512, 512}}, 200 * 1024, {{1, true}}},
      {"reduced before any is left out",
       {{300, 300}, {1024, 1024}},
       texture(300, 300) + texture(256, 256),
       {whole, {2, false}}},
      {"the largest left out first", {{300, 300}, {200, 200}}, 300 * 1024, {leftOut, whole}},
      {"nothing fits an allowance of 0", {{100, 100}, {2048, 2048}}, 0, {leftOut, {3, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(planImageReductions(c.sizes, c.allowance), c.expected);
  }
}

}  // namespace
}  // namespace orvanel::image
