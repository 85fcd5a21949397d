/*
 * Checks how a texture output's channel, scale, bias and encoding are applied to a material slot.
 * mapping builds a TextureOutputMapping, and applyOutputMapping sets it on a property that holds a
 * decoded 1×1 image. sampledTexel then reads back what the slot would sample, and the image
 * pointer must stay the shared decoded one. constantOutput covers mappings where every channel
 * read has zero scale, so the output reduces to its bias. The last test loads a usda material
 * whose shaders connect several slots to the outputs of one png.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>

#include "import/usd/schema/texture_output_mapping.h"
#include "import/usd/usd_scene_loader.h"
#include "platform/image/png_codec.h"
#include "platform/scene/node.h"
#include "support/case_name.h"
#include "support/sampled_texel.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import::usd {
namespace {

using Texel = std::array<std::uint8_t, 4>;

// A single texel is enough to check the mapping arithmetic at the one sample point (0, 0).
image::RgbaImage onePixel(Texel texel) {
  image::RgbaImage image(1, 1);
  std::copy(texel.begin(), texel.end(), image.pixels.begin());
  return image;
}

// The defaults are an identity mapping: scale 1, bias 0, no single channel chosen, and no authored
// encoding.
TextureOutputMapping mapping(std::optional<int> channel, glm::dvec4 scale = glm::dvec4(1.0),
                             glm::dvec4 bias = glm::dvec4(0.0),
                             std::optional<TexelEncoding> encoding = std::nullopt) {
  TextureOutputMapping result;
  result.channel = channel;
  result.scale = scale;
  result.bias = bias;
  result.encoding = encoding;
  return result;
}

constexpr std::nullopt_t rgba = std::nullopt;
const glm::dvec4 ones(1.0);
const glm::dvec4 zeros(0.0);
// Scale 2 and bias -1 map a stored [0, 1] to [-1, 1] (0 to -1, 0.5 to 0, 1 to 1) and leave alpha
// unchanged.
const glm::dvec4 normalScale(2, 2, 2, 1);
const glm::dvec4 normalBias(-1, -1, -1, 0);

struct MappingCase {
  const char* label;
  Texel texel;
  TextureOutputMapping mapping;
  TextureSlotLayout layout;
  // Expected holds the stored bytes, so colour slots compare sRGB-encoded values.
  Texel expected;  // as an image made for the slot would hold it
};

void PrintTo(const MappingCase& c, std::ostream* out) {
  *out << c.label;
}

constexpr auto srgb = TexelEncoding::srgb;
constexpr auto linear = TexelEncoding::linear;
constexpr auto color = TextureSlotLayout::color;
constexpr auto number = TextureSlotLayout::number;
constexpr auto normal = TextureSlotLayout::normal;
constexpr auto alpha = TextureSlotLayout::alpha;

class UsdTextureOutputTest : public ::testing::TestWithParam<MappingCase> {};

// The slot samples the image as decoded, shared with every other slot that reads it, and maps
// its channels as it samples them.
TEST_P(UsdTextureOutputTest, SlotSamplesScaleBiasAndChannelFromTheSharedImage) {
  const MappingCase& c = GetParam();
  const auto decoded = std::make_shared<const image::RgbaImage>(onePixel(c.texel));
  sg::MaterialProperty property;
  property.contents = sg::MaterialImage{decoded, std::nullopt};
  applyOutputMapping(property, c.mapping, c.layout);
  // The pointer comparison shows the mapping is applied while sampling, not baked into a copy of
  // the image.
  EXPECT_EQ(property.image()->image->pixels(), decoded.get());
  // The last argument makes colour slots sample as sRGB, while number, alpha and normal slots read
  // raw values.
  const auto sampled = testing::sampledTexel(property, 0, 0, c.layout == TextureSlotLayout::color);
  EXPECT_EQ(Texel({sampled[0], sampled[1], sampled[2], sampled[3]}), c.expected);
}

// Worked numbers for the rows: "number scaled and biased" is 204/255 = 0.8, times 0.5 plus 0.25 =
// 0.65, which stores as 166. "sRGB number decoded" turns 188 into about 0.5 linear, which stores
// as 128. Channels a number slot does not read come back as 255. A chosen channel, such as green
// 80, fills rgb, and in an alpha slot it fills alpha too.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsdTextureOutputTest,
    ::testing::Values(
        MappingCase{"opaque colour as authored",
                    {10, 20, 30, 255},
                    mapping(rgba),
                    color,
                    {10, 20, 30, 255}},
        // rgb carries no alpha: a diffuse texture alone never makes a surface see-through.
        MappingCase{"colour drops the alpha",
                    {10, 20, 30, 7},
                    mapping(rgba),
                    color,
                    Texel{10, 20, 30, 255}},
        // Scale applies to linear values: half of white is sRGB 0.7354 (188).
        MappingCase{"colour scaled in linear light",
                    {255, 255, 0, 255},
                    mapping(rgba, {0.5, 1.0, 1.0, 1.0}),
                    color,
                    Texel{188, 255, 0, 255}},
        MappingCase{"raw colour encoded for sampling",
                    {128, 0, 0, 255},
                    mapping(rgba, ones, zeros, linear),
                    color,
                    Texel{188, 0, 0, 255}},
        MappingCase{"colour bias clamps",
                    {0, 0, 0, 255},
                    mapping(rgba, ones, {2.0, -1.0, 0.0, 0.0}),
                    color,
                    Texel{255, 0, 0, 255}},
        MappingCase{"number from red as authored",
                    {40, 80, 120, 9},
                    mapping(rgba),
                    number,
                    {40, 255, 255, 255}},
        MappingCase{"number from the green output",
                    {40, 80, 120, 9},
                    mapping(1),
                    number,
                    Texel{80, 80, 80, 255}},
        MappingCase{"number scaled and biased",
                    {204, 0, 0, 255},
                    mapping(rgba, {0.5, 1, 1, 1}, {0.25, 0, 0, 0}),
                    number,
                    Texel{166, 255, 255, 255}},
        MappingCase{"sRGB number decoded",
                    {188, 0, 0, 255},
                    mapping(rgba, ones, zeros, srgb),
                    number,
                    Texel{128, 255, 255, 255}},
        MappingCase{"opacity from alpha as authored",
                    {1, 2, 3, 77},
                    mapping(rgba),
                    alpha,
                    {255, 255, 255, 77}},
        MappingCase{"opacity from the red output",
                    {77, 2, 3, 255},
                    mapping(0),
                    alpha,
                    Texel{77, 77, 77, 77}},
        MappingCase{"normal in the usual encoding",
                    {0, 128, 255, 255},
                    mapping(rgba, normalScale, normalBias),
                    normal,
                    Texel{0, 128, 255, 255}},
        // Texels already in [-1, 1] (scale 1, bias 0) are re-encoded as n × 0.5 + 0.5.
        MappingCase{"normal without the usual encoding",
                    {0, 255, 255, 255},
                    mapping(rgba),
                    normal,
                    Texel{128, 255, 255, 255}},
        // A single-channel output means nothing to a normal map: the whole rgb is used.
        MappingCase{"normal ignores a channel",
                    {1, 2, 3, 255},
                    mapping(1, normalScale, normalBias),
                    normal,
                    Texel{1, 2, 3, 255}}),
    testing::NamedByLabel());

TEST(UsdTextureConstantTest, ZeroScaleOnEveryChannelReadLeavesTheBias) {
  const TextureOutputMapping flat = mapping(rgba, zeros, {0.2, 0.4, 0.6, 0.8});
  // A colour slot reads rgb only, so its constant keeps alpha 1. An alpha slot reads only alpha,
  // so its rgb stays white while alpha takes the bias of 0.8.
  EXPECT_EQ(constantOutput(flat, color), glm::dvec4(0.2, 0.4, 0.6, 1.0));
  EXPECT_EQ(constantOutput(flat, alpha), glm::dvec4(1.0, 1.0, 1.0, 0.8));
  // A normal map never reduces to a constant here.
  EXPECT_EQ(constantOutput(flat, normal), std::nullopt);
  TextureOutputMapping green = mapping(1, {1, 0, 1, 1}, {0, 0.3, 0, 0});
  EXPECT_EQ(constantOutput(green, number), glm::dvec4(0.3, 0.3, 0.3, 1.0));
  // The red output still reads its texels.
  green.channel = 0;
  // Red keeps scale 1, so the output depends on the texel and there is no constant.
  EXPECT_EQ(constantOutput(green, number), std::nullopt);
}

// A material reading one 1×1 texture through several outputs.
TEST(UsdTextureOutputTest, MaterialsReadTheOutputsTheyAreConnectedTo) {
  testing::TemporaryTestDirectory folder;
  // The texel (255, 51, 102, 128) goes through the png codec, so the loader decodes a real file.
  const std::vector<std::uint8_t> png = image::encodePng(onePixel({255, 51, 102, 128}));
  folder.writeFile("tex.png", std::string(png.begin(), png.end()));
  const auto model = folder.writeFile("model.usda", R"(#usda 1.0
def Mesh "M" (
    prepend apiSchemas = ["MaterialBindingAPI"]
)
{
    point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0)]
    int[] faceVertexCounts = [3]
    int[] faceVertexIndices = [0, 1, 2]
    rel material:binding = </Looks/Mat>
}
def Scope "Looks"
{
    def Material "Mat"
    {
        token outputs:surface.connect = </Looks/Mat/Surface.outputs:surface>
        def Shader "Surface"
        {
            uniform token info:id = "UsdPreviewSurface"
            color3f inputs:diffuseColor.connect = </Looks/Mat/Tex.outputs:rgb>
            color3f inputs:emissiveColor.connect = </Looks/Mat/Flat.outputs:rgb>
            float inputs:roughness.connect = </Looks/Mat/Tex.outputs:g>
            float inputs:opacity.connect = </Looks/Mat/Tex.outputs:a>
            token outputs:surface
        }
        def Shader "Tex"
        {
            uniform token info:id = "UsdUVTexture"
            asset inputs:file = @tex.png@
            float4 inputs:scale = (0.5, 1, 1, 1)
            float4 inputs:bias = (0, 0, 0, 0.25)
        }
        def Shader "Flat"
        {
            uniform token info:id = "UsdUVTexture"
            asset inputs:file = @tex.png@
            float4 inputs:scale = (0, 0, 0, 0)
            float4 inputs:bias = (1, 0, 0, 1)
        }
    }
}
)");
  orvanel::import::SceneFileLoad load = loadUsdScene(model, {});
  auto node = load.scene->rootNode()->childNode("M", true);
  ASSERT_TRUE(node && node->geometry());
  auto material = node->geometry()->materials().front();
  auto texel = [](const sg::MaterialProperty& property, bool colorSlot) {
    EXPECT_TRUE(property.image() && property.image()->image);
    const auto sampled = testing::sampledTexel(property, 0, 0, colorSlot);
    return Texel{sampled[0], sampled[1], sampled[2], sampled[3]};
  };
  // Red 255 is 1.0 linear, which halves to sRGB 188; diffuse reads rgb, so alpha stays 255.
  EXPECT_EQ(texel(material->diffuse, true), (Texel{188, 51, 102, 255}));
  EXPECT_EQ(texel(material->roughness, false)[0], 51);
  // Opacity reads a: 128/255 + 0.25 ≈ 0.752, which stores as 192.
  EXPECT_EQ(texel(material->transparent, false)[3], 192);
  // The three slots read one image.
  EXPECT_EQ(material->diffuse.image()->image, material->roughness.image()->image);
  EXPECT_EQ(material->diffuse.image()->image, material->transparent.image()->image);
  // Flat has zero scale on every channel, so emission becomes the constant colour from its bias
  // instead of a texture.
  EXPECT_EQ(material->emission.contents, sg::MaterialContents(sg::Color{{1, 0, 0, 1}}));
  // Intensity stays 1 because the scale is applied in sampling, not folded into the slot's
  // intensity.
  EXPECT_DOUBLE_EQ(material->diffuse.intensity, 1.0);
}

}  // namespace
}  // namespace orvanel::import::usd
