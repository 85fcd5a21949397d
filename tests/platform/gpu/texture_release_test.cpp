#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/gpu/offscreen_renderer.h"
#include "platform/image/texture_image.h"
#include "support/render_scene_fixture.h"

namespace orvanel::gpu {
namespace {

using testing::pixelAt;
using testing::Rgba;
using testing::SceneFixture;

constexpr int kSize = 32;

// A 2 x 2 image of one texel colour, decoded on demand by a decoder that counts its calls.
struct CountedImage {
  std::shared_ptr<int> decodes = std::make_shared<int>(0);
  std::shared_ptr<image::TextureImage> image;

  explicit CountedImage(Rgba texel) {
    image = std::make_shared<image::TextureImage>(
        image::ImageSize{2, 2}, [decodes = decodes, texel](int) {
          ++*decodes;
          image::RgbaImage pixels(2, 2);
          for (std::size_t i = 0; i < pixels.pixels.size(); ++i) {
            pixels.pixels[i] = texel[i % 4];
          }
          return pixels;
        });
  }
};

class TextureReleaseTest : public ::testing::Test, public SceneFixture {
 protected:
  image::RgbaImage render() { return renderer.render(*scene, *camera, kSize, kSize); }

  // A constant-lit quad showing `image` as its diffuse colour, read in `encoding`, placed left or
  // right of the view's centre.
  void addQuad(const std::shared_ptr<image::TextureImage>& image, double x,
               std::optional<sg::ImageEncoding> encoding = std::nullopt) {
    auto material = constantMaterial({1, 1, 1, 1});
    material->diffuse.contents = sg::MaterialImage{image};
    material->diffuse.imageEncoding = encoding;
    add(quad(0.4, material), {x, 0, -1});
  }

  OffscreenRenderer renderer;
};

// The pixels of an image are given up once the GPU holds its textures, yet every later render
// with the same renderer (the views of a contact sheet, the pages of a pose series) still draws
// it, and the image is never decoded again. An image sampled both as colour and as values gets
// both textures before its pixels go.
TEST_F(TextureReleaseTest, PixelsGoOnceUploadedAndLaterRendersStillDrawTheTexture) {
  CountedImage shared({128, 0, 0, 255});
  addQuad(shared.image, -0.5);
  addQuad(shared.image, 0.5, sg::ImageEncoding::linear);
  // sRGB 128 shows as it is; the same byte read as a linear value shows as sRGB 188.
  const Rgba asColour{128, 0, 0, 255};
  const Rgba asValue{188, 0, 0, 255};
  for (int view = 0; view < 3; ++view) {
    SCOPED_TRACE(view);
    camera->setPosition({0, 0, 0.01 * view});
    const image::RgbaImage picture = render();
    EXPECT_EQ(pixelAt(picture, kSize / 4, kSize / 2), asColour);
    EXPECT_EQ(pixelAt(picture, 3 * kSize / 4, kSize / 2), asValue);
    EXPECT_EQ(shared.image->state(), image::TextureImage::State::released);
    EXPECT_EQ(shared.image->pixels(), nullptr);
  }
  EXPECT_EQ(*shared.decodes, 1);
}

// A frame that does not draw a released image keeps its texture for the next that does.
TEST_F(TextureReleaseTest, AReleasedImagesTextureOutlivesFramesThatDoNotUseIt) {
  CountedImage first({0, 0, 255, 255});
  addQuad(first.image, 0);
  EXPECT_EQ(pixelAt(render(), kSize / 2, kSize / 2), (Rgba{0, 0, 255, 255}));
  scene->rootNode()->children().front()->setHidden(true);
  EXPECT_EQ(pixelAt(render(), kSize / 2, kSize / 2)[3], 0);
  scene->rootNode()->children().front()->setHidden(false);
  EXPECT_EQ(pixelAt(render(), kSize / 2, kSize / 2), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(*first.decodes, 1);
}

// A property's channel mapping is applied as the image is sampled: here red, green and blue all
// read the image's blue, and alpha is 1 whatever the texel's.
TEST_F(TextureReleaseTest, ChannelsAreMappedAsTheImageIsSampled) {
  CountedImage packed({30, 90, 200, 40});
  auto material = constantMaterial({1, 1, 1, 1});
  material->diffuse.contents = sg::MaterialImage{packed.image};
  material->diffuse.imageChannels = glm::dmat4(0.0);
  for (int row = 0; row < 3; ++row) {
    material->diffuse.imageChannels[2][row] = 1.0;
  }
  material->diffuse.imageOffset = {0, 0, 0, 1};
  add(quad(0.4, material), {0, 0, -1});
  EXPECT_EQ(pixelAt(render(), kSize / 2, kSize / 2), (Rgba{200, 200, 200, 255}));
}

}  // namespace
}  // namespace orvanel::gpu
