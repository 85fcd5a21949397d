// Every material slot maps its image's channels as it samples them, whichever other slots sample
// images or map theirs: a packed texel read through a mapping draws the picture its mapped texel
// would draw read as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/gpu/offscreen_renderer.h"
#include "platform/scene/light.h"
#include "support/render_scene_fixture.h"

namespace orvanel::gpu {
namespace {

using testing::pixelAt;
using testing::Rgba;
using testing::SceneFixture;

constexpr int kSize = 16;

std::shared_ptr<const image::RgbaImage> texel(Rgba colour) {
  auto image = std::make_shared<image::RgbaImage>(1, 1);
  std::copy(colour.begin(), colour.end(), image->pixels.begin());
  return image;
}

// Reads one channel of the texel (0 red … 2 blue) into red, green and blue, and alpha as 1.
void readChannel(sg::MaterialProperty& property, int channel) {
  property.imageChannels = glm::dmat4(0.0);
  for (int row = 0; row < 3; ++row) {
    property.imageChannels[channel][row] = 1.0;
  }
  property.imageOffset = {0, 0, 0, 1};
}

class ChannelMappingTest : public ::testing::Test, public SceneFixture {
 protected:
  ChannelMappingTest() {
    auto ambient = sg::Node::make("ambient");
    ambient->setLight(sg::Light::make(sg::LightType::ambient));
    ambient->light()->intensity = 200;
    auto directional = sg::Node::make("directional");
    directional->setLight(sg::Light::make(sg::LightType::directional));
    directional->light()->intensity = 600;
    directional->setPosition({0.3, 0.4, 1});
    directional->lookAt(glm::dvec3(0.0));
    scene->rootNode()->addChild(ambient);
    scene->rootNode()->addChild(directional);
  }

  Rgba drawn(const std::shared_ptr<sg::Material>& material) {
    const auto node = add(quad(0.5, material), {0, 0, -1});
    const image::RgbaImage image = renderer.render(*scene, *camera, kSize, kSize);
    node->removeFromParent();
    return pixelAt(image, kSize / 2, kSize / 2);
  }

  OffscreenRenderer renderer;
};

TEST_F(ChannelMappingTest, EverySlotMapsItsOwnChannels) {
  const Rgba packed{30, 90, 200, 40};
  const Rgba blue{200, 200, 200, 255};
  const struct {
    const char* name;
    sg::MaterialProperty sg::Material::*slot;
    sg::LightingModel model;
  } cases[] = {
      {"diffuse", &sg::Material::diffuse, sg::LightingModel::lambert},
      {"emission", &sg::Material::emission, sg::LightingModel::lambert},
      {"normal", &sg::Material::normal, sg::LightingModel::lambert},
      {"metalness", &sg::Material::metalness, sg::LightingModel::physicallyBased},
      {"roughness", &sg::Material::roughness, sg::LightingModel::physicallyBased},
      {"ambient occlusion", &sg::Material::ambientOcclusion, sg::LightingModel::lambert},
      {"transparent", &sg::Material::transparent, sg::LightingModel::lambert},
      {"specular", &sg::Material::specular, sg::LightingModel::blinn},
  };
  for (const auto& c : cases) {
    for (const bool neighbours : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.name << (neighbours ? " with neighbours" : " alone"));
      // The slot alone samples an image, or beside it a diffuse image is read as it is and a
      // roughness image maps its own channels (unless the slot is one of them).
      const auto material = [&](Rgba colour, bool mapped) {
        auto made = sg::Material::make();
        made->lightingModel = c.model;
        made->shininess = 8;
        if (neighbours) {
          made->diffuse.contents = sg::MaterialImage{texel({80, 80, 80, 255}), std::nullopt};
          made->roughness.contents = sg::MaterialImage{texel({0, 150, 0, 255}), std::nullopt};
          readChannel(made->roughness, 1);
        }
        sg::MaterialProperty& property = made.get()->*c.slot;
        property = sg::MaterialProperty{};
        property.contents = sg::MaterialImage{texel(colour), std::nullopt};
        if (mapped) {
          readChannel(property, 2);
        }
        return made;
      };
      const Rgba expected = drawn(material(blue, false));
      EXPECT_EQ(drawn(material(packed, true)), expected);
      // The case shows the mapping: the packed texel read as it is draws otherwise.
      EXPECT_NE(drawn(material(packed, false)), expected);
    }
  }
}

}  // namespace
}  // namespace orvanel::gpu
