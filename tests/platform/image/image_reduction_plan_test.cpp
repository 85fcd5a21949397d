#include "platform/image/image_reduction_plan.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvanel::image {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// How a model's images are fitted to its allowance: none reduced while they fit; else the
// largest that can still be halved first (the first of equals), one halving at a time, down to
// 256 pixels on the longer side; an image that cannot fit even so is left out, the largest
// first.
TEST(ImageReductionPlanTest, LargestImagesAreHalvedFirstDownToTheSmallestSide) {
  struct Case {
    const char* label;
    std::vector<ImageSize> sizes;
    std::uint64_t allowance;
    std::vector<PlannedImage> expected;
  };
  const PlannedImage whole;
  const PlannedImage leftOut{0, true};
  const Case cases[] = {
      {"under the allowance", {{2048, 2048}, {1024, 1024}}, 21 * kMiB, {whole, whole}},
      {"exactly the allowance", {{2048, 2048}, {1024, 1024}}, 20 * kMiB, {whole, whole}},
      {"the largest halved first", {{1024, 1024}, {2048, 2048}}, 19 * kMiB, {whole, {1, false}}},
      {"the first of equals", {{2048, 2048}, {2048, 2048}}, 20 * kMiB, {{1, false}, whole}},
      {"halved again while it is the largest",
       {{8192, 8192}, {512, 512}},
       17 * kMiB,
       {{2, false}, whole}},
      {"sixteen of 8192 within 1.5 GiB",
       std::vector<ImageSize>(16, {8192, 8192}),
       1536 * kMiB,
       {{1, false},
        {1, false},
        {1, false},
        {1, false},
        {1, false},
        {1, false},
        {1, false},
        {1, false},
        {1, false},
        {1, false},
        {1, false},
        {1, false},
        {1, false},
        {1, false},
        whole,
        whole}},
      {"a strip keeps its longer side at 256", {{8192, 64}}, 1024, {{5, true}}},
      {"not halved below 256", {{512, 512}}, 300 * 1024, {{1, false}}},
      {"left out at 256", {{512, 512}}, 200 * 1024, {{1, true}}},
      {"reduced before any is left out",
       {{300, 300}, {1024, 1024}},
       640 * 1024,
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
