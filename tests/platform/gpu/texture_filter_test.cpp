// A material property's filters decide how its image is sampled where it is drawn larger or
// smaller than its texels: nearest filtering shows the texels' own colours, linear filtering and
// mipmap levels blend them.
#include <gtest/gtest.h>

#include <memory>

#include "platform/gpu/offscreen_renderer.h"
#include "support/render_scene_fixture.h"

namespace orvanel::gpu {
namespace {

using testing::pixelAt;
using testing::SceneFixture;

constexpr int kSize = 64;

// A black and white checker of size × size texels.
std::shared_ptr<const image::RgbaImage> checker(int size) {
  auto image = std::make_shared<image::RgbaImage>(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      std::uint8_t* texel = image->pixel(x, y);
      const std::uint8_t value = (x + y) % 2 == 0 ? 255 : 0;
      texel[0] = texel[1] = texel[2] = value;
      texel[3] = 255;
    }
  }
  return image;
}

class TextureFilterTest : public ::testing::Test, public SceneFixture {};

TEST_F(TextureFilterTest, FiltersDecideWhetherTexelsAreBlended) {
  using sg::FilterMode;
  struct Case {
    const char* name;
    int texels;       // per side of the checker
    double halfSize;  // of the quad: 0.5 spans 32 pixels
    FilterMode minification;
    FilterMode mip;
    FilterMode magnification;
    bool texelColoursOnly;
  };
  const Case cases[] = {
      // A 2 × 2 checker over 32 × 32 pixels: 16 pixels a texel.
      {"magnified, nearest", 2, 0.5, FilterMode::linear, FilterMode::linear, FilterMode::nearest,
       true},
      {"magnified, linear", 2, 0.5, FilterMode::linear, FilterMode::linear, FilterMode::linear,
       false},
      // A 64 × 64 checker over 16 × 16 pixels: four texels a pixel.
      {"minified, nearest in the full-size level", 64, 0.125, FilterMode::nearest, FilterMode::none,
       FilterMode::linear, true},
      {"minified, nearest in the nearest level", 64, 0.125, FilterMode::nearest,
       FilterMode::nearest, FilterMode::linear, false},
      {"minified, linear between levels", 64, 0.125, FilterMode::linear, FilterMode::linear,
       FilterMode::linear, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene = sg::Scene::make();
    auto material = constantMaterial({1, 1, 1, 1});
    material->diffuse.contents = sg::MaterialImage{checker(c.texels), std::nullopt};
    material->diffuse.minificationFilter = c.minification;
    material->diffuse.mipFilter = c.mip;
    material->diffuse.magnificationFilter = c.magnification;
    add(quad(c.halfSize, material), {0, 0, -1});
    OffscreenRenderer renderer;
    const image::RgbaImage image = renderer.render(*scene, *camera, kSize, kSize);
    int covered = 0;
    int blended = 0;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const testing::Rgba pixel = pixelAt(image, x, y);
        if (pixel[3] != 0) {
          ++covered;
          blended += pixel[0] != 0 && pixel[0] != 255;
        }
      }
    }
    const int side = static_cast<int>(c.halfSize * kSize);
    ASSERT_EQ(covered, side * side);
    if (c.texelColoursOnly) {
      EXPECT_EQ(blended, 0);
    } else {
      EXPECT_GT(blended, covered / 8);
    }
  }
}

}  // namespace
}  // namespace orvanel::gpu
