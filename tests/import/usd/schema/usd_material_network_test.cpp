// Materials as the USD reader makes them from UsdPreviewSurface and MaterialX networks, authored
// in USD or read from MaterialX documents.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "import/usd/schema/value_reading.h"
#include "import/usd/usd_scene_loader.h"
#include "platform/image/png_codec.h"
#include "platform/scene/node.h"
#include "support/sampled_texel.h"
#include "support/temporary_test_directory.h"

namespace orvanel::loaders::usd {
namespace {

using Texel = std::array<std::uint8_t, 4>;

// A triangle bound to /Looks/Mat, beside `looks` (USDA text that defines it).
std::string triangleBeside(const std::string& looks) {
  return R"(#usda 1.0
def Mesh "M" (
    prepend apiSchemas = ["MaterialBindingAPI"]
)
{
    point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0)]
    int[] faceVertexCounts = [3]
    int[] faceVertexIndices = [0, 1, 2]
    rel material:binding = </Looks/Mat>
}
)" + looks;
}

// A triangle bound to /Looks/Mat, whose body is given as text.
std::string triangleWithMaterial(const std::string& materialBody) {
  return triangleBeside("def Scope \"Looks\"\n{\n    def Material \"Mat\"\n    {\n" + materialBody +
                        "\n    }\n}\n");
}

struct Loaded {
  SceneFileLoad load;
  std::shared_ptr<sg::Material> material;
  std::shared_ptr<sg::Geometry> geometry;
};

Loaded loadTriangle(testing::TemporaryTestDirectory& folder, const std::string& text) {
  Loaded result{loadUsdScene(folder.writeFile("model.usda", text), {}), nullptr, nullptr};
  auto node = result.load.scene->rootNode()->childNode("M", true);
  if (node && node->geometry()) {
    result.geometry = node->geometry();
    result.material = result.geometry->materials().front();
  }
  return result;
}

sg::Color srgb(double r, double g, double b) {
  return sg::Color{{srgbFromLinear(r), srgbFromLinear(g), srgbFromLinear(b), 1.0}};
}

void expectColor(const sg::MaterialProperty& property, const sg::Color& expected) {
  const sg::Color* color = std::get_if<sg::Color>(&property.contents);
  ASSERT_NE(color, nullptr);
  EXPECT_NEAR(color->red, expected.red, 1e-6);
  EXPECT_NEAR(color->green, expected.green, 1e-6);
  EXPECT_NEAR(color->blue, expected.blue, 1e-6);
  EXPECT_NEAR(color->alpha, expected.alpha, 1e-6);
}

double numberOf(const sg::MaterialProperty& property) {
  const double* number = property.number();
  EXPECT_NE(number, nullptr);
  return number ? *number : -1.0;
}

struct SurfaceCase {
  const char* label;
  std::string material;
  sg::Color diffuse;
  double roughness;
  double metalness;
  double transparency;
  sg::Color emission;
};

void PrintTo(const SurfaceCase& c, std::ostream* out) {
  *out << c.label;
}

class UsdSurfaceTest : public ::testing::TestWithParam<SurfaceCase> {};

TEST_P(UsdSurfaceTest, InputsAndDefaultsBecomeTheMaterial) {
  const SurfaceCase& c = GetParam();
  testing::TemporaryTestDirectory folder;
  const Loaded loaded = loadTriangle(folder, triangleWithMaterial(c.material));
  ASSERT_NE(loaded.material, nullptr);
  expectColor(loaded.material->diffuse, c.diffuse);
  EXPECT_NEAR(numberOf(loaded.material->roughness), c.roughness, 1e-6);
  EXPECT_NEAR(numberOf(loaded.material->metalness), c.metalness, 1e-6);
  EXPECT_NEAR(loaded.material->transparency, c.transparency, 1e-6);
  expectColor(loaded.material->emission, c.emission);
  EXPECT_TRUE(loaded.load.warnings.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsdSurfaceTest,
    ::testing::Values(
        SurfaceCase{"a preview surface without inputs takes its defaults",
                    R"(token outputs:surface.connect = </Looks/Mat/S.outputs:surface>
        def Shader "S" { uniform token info:id = "UsdPreviewSurface" })",
                    srgb(0.18, 0.18, 0.18), 0.5, 0.0, 1.0, srgb(0, 0, 0)},
        SurfaceCase{"standard_surface without inputs takes its defaults",
                    R"(token outputs:mtlx:surface.connect = </Looks/Mat/S.outputs:surface>
        def Shader "S" { uniform token info:id = "ND_standard_surface_surfaceshader" })",
                    srgb(0.8, 0.8, 0.8), 0.2, 0.0, 1.0, srgb(0, 0, 0)},
        SurfaceCase{"standard_surface multiplies base and emission by their weights",
                    R"(token outputs:mtlx:surface.connect = </Looks/Mat/S.outputs:surface>
        def Shader "S" {
            uniform token info:id = "ND_standard_surface_surfaceshader"
            float inputs:base = 0.5
            color3f inputs:base_color = (0.4, 0.2, 0.1)
            float inputs:metalness = 0.7
            float inputs:specular_roughness = 0.3
            float inputs:emission = 2
            color3f inputs:emission_color = (0.25, 0.1, 0.05)
            color3f inputs:opacity = (0.4, 0.4, 0.4)
            float inputs:coat = 1
            float inputs:transmission = 1
        })",
                    srgb(0.2, 0.1, 0.05), 0.3, 0.7, 0.4, srgb(0.5, 0.2, 0.1)},
        SurfaceCase{"constant, mix and multiply nodes of constants fold into values",
                    R"(token outputs:mtlx:surface.connect = </Looks/Mat/S.outputs:surface>
        def Shader "S" {
            uniform token info:id = "ND_standard_surface_surfaceshader"
            float inputs:base = 1
            color3f inputs:base_color.connect = </Looks/Mat/Mix.outputs:out>
            float inputs:specular_roughness.connect = </Looks/Mat/Twice.outputs:out>
        }
        def Shader "Blue" {
            uniform token info:id = "ND_constant_color3"
            color3f inputs:value = (0, 0, 1)
        }
        def Shader "Mix" {
            uniform token info:id = "ND_mix_color3"
            color3f inputs:fg = (1, 0, 0)
            color3f inputs:bg.connect = </Looks/Mat/Blue.outputs:out>
            float inputs:mix = 0.25
        }
        def Shader "Twice" {
            uniform token info:id = "ND_multiply_float"
            float inputs:in1 = 0.5
            float inputs:in2 = 0.5
        })",
                    srgb(0.25, 0, 0.75), 0.25, 0.0, 1.0, srgb(0, 0, 0)},
        SurfaceCase{"the material's interface inputs feed a MaterialX preview surface",
                    R"(color3f inputs:diffuseColor = (0.1, 0.2, 0.3)
        float inputs:roughness = 0.9
        float inputs:opacity
        token outputs:mtlx:surface.connect = </Looks/Mat/S.outputs:surface>
        def Shader "S" {
            uniform token info:id = "ND_UsdPreviewSurface_surfaceshader"
            color3f inputs:diffuseColor.connect = </Looks/Mat.inputs:diffuseColor>
            float inputs:roughness.connect = </Looks/Mat.inputs:roughness>
            float inputs:opacity.connect = </Looks/Mat.inputs:opacity>
        })",
                    srgb(0.1, 0.2, 0.3), 0.9, 0.0, 1.0, srgb(0, 0, 0)}));

TEST(UsdMaterialNetworkTest, NodesThatCannotBeReadGiveOneWarningPerMaterial) {
  testing::TemporaryTestDirectory folder;
  const Loaded unknownNode = loadTriangle(folder, triangleWithMaterial(R"(
        token outputs:mtlx:surface.connect = </Looks/Mat/S.outputs:surface>
        def Shader "S" {
            uniform token info:id = "ND_standard_surface_surfaceshader"
            color3f inputs:base_color.connect = </Looks/Mat/Noise.outputs:out>
            float inputs:specular_roughness.connect = </Looks/Mat/Noise2.outputs:out>
            float inputs:metalness = 0.6
        }
        def Shader "Noise" { uniform token info:id = "ND_noise3d_color3" }
        def Shader "Noise2" { uniform token info:id = "ND_noise3d_float" })"));
  ASSERT_EQ(unknownNode.load.warnings.size(), 1u);
  EXPECT_EQ(unknownNode.load.warnings[0].code, "usd.material-unsupported");
  EXPECT_EQ(unknownNode.load.warnings[0].message,
            "The material /Looks/Mat uses shader nodes of the kinds noise3d, which are not read; "
            "it is drawn with the values that could be read.");
  EXPECT_NEAR(numberOf(unknownNode.material->metalness), 0.6, 1e-6);

  const Loaded unknownSurface = loadTriangle(folder, triangleWithMaterial(R"(
        token outputs:surface.connect = </Looks/Mat/S.outputs:out>
        def Shader "S" { uniform token info:id = "ArnoldStandardSurface" })"));
  ASSERT_EQ(unknownSurface.load.warnings.size(), 1u);
  EXPECT_NE(unknownSurface.load.warnings[0].message.find(
                "The material /Looks/Mat has a surface of the kind ArnoldStandardSurface"),
            std::string::npos);
}

// A Knight-like document: a standard_surface reading an sRGB colour image, a roughness image
// and a normal map through a node graph, referenced as /MaterialX/Materials.
TEST(UsdMaterialNetworkTest, MaterialXDocumentsAreReadAsLayersWithTheirImages) {
  testing::TemporaryTestDirectory folder;
  image::RgbaImage texel(1, 1);
  texel.pixels = {255, 128, 0, 255};
  const std::vector<std::uint8_t> png = image::encodePng(texel);
  folder.writeFile("tex/color.png", std::string(png.begin(), png.end()));
  folder.writeFile("tex/normal.png", std::string(png.begin(), png.end()));
  folder.writeFile("look.mtlx", R"(<?xml version="1.0"?>
<materialx version="1.38" colorspace="lin_rec709">
  <nodegraph name="NG">
    <image name="color" type="color3">
      <input name="file" type="filename" value="tex/color.png" colorspace="srgb_texture" />
    </image>
    <image name="rough" type="float">
      <input name="file" type="filename" value="tex/color.png" />
    </image>
    <image name="bumps" type="vector3">
      <input name="file" type="filename" value="tex/normal.png" />
    </image>
    <normalmap name="nmap" type="vector3">
      <input name="in" type="vector3" nodename="bumps" />
    </normalmap>
    <output name="color_out" type="color3" nodename="color" />
    <output name="rough_out" type="float" nodename="rough" />
    <output name="normal_out" type="vector3" nodename="nmap" />
  </nodegraph>
  <standard_surface name="SR" type="surfaceshader">
    <input name="base_color" type="color3" nodegraph="NG" output="color_out" />
    <input name="specular_roughness" type="float" nodegraph="NG" output="rough_out" />
    <input name="normal" type="vector3" nodegraph="NG" output="normal_out" />
  </standard_surface>
  <surfacematerial name="Mat" type="material">
    <input name="surfaceshader" type="surfaceshader" nodename="SR" />
  </surfacematerial>
</materialx>
)");
  const std::string model = triangleBeside(R"(def Scope "Looks" (
    prepend references = @./look.mtlx@</MaterialX/Materials>
)
{
}
)");
  const Loaded loaded = loadTriangle(folder, model);
  ASSERT_NE(loaded.material, nullptr);
  EXPECT_TRUE(loaded.load.warnings.empty());
  EXPECT_TRUE(loaded.load.textureNotices.empty());
  auto texelOf = [](const sg::MaterialProperty& property, bool colorSlot) {
    EXPECT_TRUE(property.image() && property.image()->image);
    const auto texel = testing::sampledTexel(property, 0, 0, colorSlot);
    return Texel{texel[0], texel[1], texel[2], texel[3]};
  };
  // The colour, sRGB in the file, weighted by the default base of 0.8: srgb(0.8 × linear(texel)).
  EXPECT_EQ(texelOf(loaded.material->diffuse, true), (Texel{231, 115, 0, 255}));
  // A float image reads the red channel, where the roughness slot samples it.
  EXPECT_EQ(texelOf(loaded.material->roughness, false)[0], 255);
  // The normal map's texels are what the renderer samples as a normal map.
  EXPECT_EQ(texelOf(loaded.material->normal, false), (Texel{255, 128, 0, 255}));
  // One image file, one image, however many slots read it.
  EXPECT_EQ(loaded.material->diffuse.image()->image, loaded.material->roughness.image()->image);
}

TEST(UsdMaterialNetworkTest, PrimvarReadersGiveVertexColoursOrTheirFallback) {
  testing::TemporaryTestDirectory folder;
  const std::string material = R"(
        token outputs:surface.connect = </Looks/Mat/S.outputs:surface>
        def Shader "S" {
            uniform token info:id = "UsdPreviewSurface"
            color3f inputs:diffuseColor.connect = </Looks/Mat/Tint.outputs:result>
            float inputs:opacity.connect = </Looks/Mat/Alpha.outputs:result>
        }
        def Shader "Tint" {
            uniform token info:id = "UsdPrimvarReader_float3"
            string inputs:varname = "tint"
            float3 inputs:fallback = (0.5, 0.25, 0.125)
        }
        def Shader "Alpha" {
            uniform token info:id = "UsdPrimvarReader_float"
            token inputs:varname = "alpha"
            float inputs:fallback = 1
        })";
  auto colorsOf = [](const Loaded& loaded) {
    auto source = loaded.geometry->firstSource(sg::GeometrySemantic::color);
    EXPECT_NE(source, nullptr);
    std::vector<float> values;
    for (std::size_t v = 0; source && v < source->vectorCount(); ++v) {
      for (float component : source->vector(v)) {
        values.push_back(component);
      }
    }
    return values;
  };
  std::string withPrimvars = triangleWithMaterial(material);
  withPrimvars.replace(withPrimvars.find("    rel material:binding"), 0,
                       R"(    float3[] primvars:tint = [(1, 0, 0), (0, 1, 0)] (
        interpolation = "vertex"
    )
    int[] primvars:tint:indices = [1, 0, 1]
    float[] primvars:alpha = [0.5] (
        interpolation = "constant"
    )
)");
  EXPECT_EQ(colorsOf(loadTriangle(folder, withPrimvars)),
            (std::vector<float>{0, 1, 0, 0.5f, 1, 0, 0, 0.5f, 0, 1, 0, 0.5f}));
  // Without the primvars every vertex takes the fallbacks (linear, as the renderer reads them).
  const Loaded plain = loadTriangle(folder, triangleWithMaterial(material));
  EXPECT_EQ(colorsOf(plain), (std::vector<float>{0.5f, 0.25f, 0.125f, 1, 0.5f, 0.25f, 0.125f, 1,
                                                 0.5f, 0.25f, 0.125f, 1}));
  expectColor(plain.material->diffuse, sg::Color::white());
}

}  // namespace
}  // namespace orvanel::loaders::usd
