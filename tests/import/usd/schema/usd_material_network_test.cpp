// Materials as the USD reader makes them from UsdPreviewSurface and MaterialX networks, authored
// in USD or read from MaterialX documents.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "import/usd/schema/value_reading.h"
#include "import/usd/usd_scene_loader.h"
#include "platform/image/png_codec.h"
#include "platform/memory/work_budget_error.h"
#include "platform/scene/node.h"
#include "support/case_name.h"
#include "support/materialx_document_writer.h"
#include "support/sampled_texel.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import::usd {
namespace {

using Texel = std::array<std::uint8_t, 4>;

// A triangle bound to /Looks/Mat, beside `looks` (USDA text that defines it).
std::string triangleBeside(const std::string& looks) {
  // Returns mesh prim M followed by `looks`. The binding names /Looks/Mat, so `looks` must define
  // a prim at that path for the mesh to be bound to it.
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
  // Wraps the body in a Scope "Looks" holding Material "Mat" and closes both braces, so callers
  // pass only the material's own attributes and child shaders, which then sit at /Looks/Mat/....
  return triangleBeside("def Scope \"Looks\"\n{\n    def Material \"Mat\"\n    {\n" + materialBody +
                        "\n    }\n}\n");
}

// What one load of a triangle scene yields: the whole load result (scene, warnings, texture
// notices) plus the mesh's geometry and its first material, both left null when node M has no
// geometry.
struct Loaded {
  orvanel::import::SceneFileLoad load;
  std::shared_ptr<sg::Material> material;
  std::shared_ptr<sg::Geometry> geometry;
};

Loaded loadTriangle(testing::TemporaryTestDirectory& folder, const std::string& text) {
  // Writes the text to model.usda in the given folder and loads it with default options. Geometry
  // and material start null and are filled only by the branch below.
  Loaded result{loadUsdScene(folder.writeFile("model.usda", text), {}), nullptr, nullptr};
  // Finds the mesh by its prim name M under the root node. Callers then ASSERT on the material, so
  // a missing node shows up as a null material rather than a crash.
  auto node = result.load.scene->rootNode()->childNode("M", true);
  if (node && node->geometry()) {
    result.geometry = node->geometry();
    // Only the first material is taken; every scene built here has a single triangle and no
    // subsets.
    result.material = result.geometry->materials().front();
  }
  return result;
}

// Builds the colour the loader is expected to store for linear inputs: each channel goes through
// srgbFromLinear and alpha is fixed at 1. For example, srgb(0, 0, 0) stays black, and srgb(0.18,
// 0.18, 0.18) encodes the preview surface's linear default grey.
sg::Color srgb(double r, double g, double b) {
  return sg::Color{{srgbFromLinear(r), srgbFromLinear(g), srgbFromLinear(b), 1.0}};
}

// Compares all four channels within 1e-6. The ASSERT returns from this helper only, so a property
// holding an image or a number instead of a colour records a failure without ending the calling
// test.
void expectColor(const sg::MaterialProperty& property, const sg::Color& expected) {
  const sg::Color* color = std::get_if<sg::Color>(&property.contents);
  ASSERT_NE(color, nullptr);
  EXPECT_NEAR(color->red, expected.red, 1e-6);
  EXPECT_NEAR(color->green, expected.green, 1e-6);
  EXPECT_NEAR(color->blue, expected.blue, 1e-6);
  EXPECT_NEAR(color->alpha, expected.alpha, 1e-6);
}

// Reads a numeric property. When it holds no number, the EXPECT records a failure and -1 is
// returned, so the caller's EXPECT_NEAR fails as well instead of dereferencing null.
double numberOf(const sg::MaterialProperty& property) {
  const double* number = property.number();
  EXPECT_NE(number, nullptr);
  return number ? *number : -1.0;
}

// One parameterised case. `material` is the USDA body placed inside /Looks/Mat and the other
// fields are the expected results. Transparency is compared against the opacity value, so 1 means
// fully opaque.
struct SurfaceCase {
  const char* label;
  std::string material;
  sg::Color diffuse;
  double roughness;
  double metalness;
  double transparency;
  sg::Color emission;
};

// gtest prints a parameter through PrintTo in failure messages and test listings; printing the
// label keeps them readable instead of a byte dump.
void PrintTo(const SurfaceCase& c, std::ostream* out) {
  *out << c.label;
}

class UsdSurfaceTest : public ::testing::TestWithParam<SurfaceCase> {};

// Each case uses its own folder, so cases share no files. Every case also expects no warnings, so
// each input authored must be one the loader draws.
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
                    srgb(0.1, 0.2, 0.3), 0.9, 0.0, 1.0, srgb(0, 0, 0)}),
    testing::NamedByLabel());

// Authors a green preview surface and a red MaterialX standard_surface on one material, in both
// orders, and expects red each time, so the choice between them does not depend on authoring
// order.
TEST(UsdMaterialNetworkTest, AMaterialXSurfaceIsDrawnBeforeAPreviewSurface) {
  const std::string preview = R"(
        token outputs:surface.connect = </Looks/Mat/Preview.outputs:surface>
        def Shader "Preview" {
            uniform token info:id = "UsdPreviewSurface"
            color3f inputs:diffuseColor = (0, 1, 0)
        })";
  // Builds the MaterialX shader with the given info:id, so the same body can name either a surface
  // kind the loader reads or one it does not.
  auto mtlx = [](const char* id) {
    return std::string(R"(
        token outputs:mtlx:surface.connect = </Looks/Mat/Standard.outputs:surface>
        def Shader "Standard" {
            uniform token info:id = ")") +
           id + R"("
            float inputs:base = 1
            color3f inputs:base_color = (1, 0, 0)
        })";
  };
  testing::TemporaryTestDirectory folder;
  // Both orders load into the one folder in turn, and each is checked for no warnings.
  for (const std::string& body : {preview + mtlx("ND_standard_surface_surfaceshader"),
                                  mtlx("ND_standard_surface_surfaceshader") + preview}) {
    const Loaded loaded = loadTriangle(folder, triangleWithMaterial(body));
    ASSERT_NE(loaded.material, nullptr);
    expectColor(loaded.material->diffuse, srgb(1, 0, 0));
    EXPECT_TRUE(loaded.load.warnings.empty());
  }
  // A MaterialX surface of a kind not read leaves the preview surface.
  const Loaded fallback = loadTriangle(
      folder, triangleWithMaterial(preview + mtlx("ND_open_pbr_surface_surfaceshader")));
  // With the open_pbr id the green preview surface is expected to be drawn; this load's warnings
  // are not checked.
  ASSERT_NE(fallback.material, nullptr);
  expectColor(fallback.material->diffuse, srgb(0, 1, 0));
}

// One case of authored inputs on a surface. The loader is expected to name the inputs that are in
// use but not drawn, in a single warning.
struct UndrawnInputCase {
  const char* label;
  std::string material;
  // The inputs the warning names, as it lists them; "" for no warning.
  std::string named;
};

void PrintTo(const UndrawnInputCase& c, std::ostream* out) {
  *out << c.label;
}

class UsdUndrawnInputTest : public ::testing::TestWithParam<UndrawnInputCase> {};

// When inputs are named, exactly one warning with the usd.material-unsupported code is allowed
// however many inputs are involved, and its message is matched whole.
TEST_P(UsdUndrawnInputTest, InputsInUseThatAreNotDrawnAreNamedOncePerMaterial) {
  const UndrawnInputCase& c = GetParam();
  testing::TemporaryTestDirectory folder;
  const Loaded loaded = loadTriangle(folder, triangleWithMaterial(c.material));
  ASSERT_NE(loaded.material, nullptr);
  if (c.named.empty()) {
    // gtest evaluates the streamed message only when the expectation fails, that is when the list
    // is non-empty, so front() is never reached on an empty list.
    EXPECT_TRUE(loaded.load.warnings.empty()) << loaded.load.warnings.front().message;
    return;
  }
  ASSERT_EQ(loaded.load.warnings.size(), 1u);
  EXPECT_EQ(loaded.load.warnings[0].code, "usd.material-unsupported");
  EXPECT_EQ(loaded.load.warnings[0].message,
            "The material /Looks/Mat uses the inputs " + c.named +
                ", which are not drawn; it is drawn without them.");
}

// Wraps `inputs` in shader S with the standard_surface id, connected to the material's
// mtlx:surface output. The closing brace is put on its own line, so the inputs need not end with a
// line break.
std::string standardSurface(const std::string& inputs) {
  return R"(token outputs:mtlx:surface.connect = </Looks/Mat/S.outputs:surface>
        def Shader "S" {
            uniform token info:id = "ND_standard_surface_surfaceshader"
)" + inputs +
         "\n        }";
}

// Does the same for a UsdPreviewSurface, connected through the plain surface output instead.
std::string previewSurface(const std::string& inputs) {
  return R"(token outputs:surface.connect = </Looks/Mat/S.outputs:surface>
        def Shader "S" {
            uniform token info:id = "UsdPreviewSurface"
)" + inputs +
         "\n        }";
}

// The weight-from-node case closes S early inside its own inputs and opens shader W;
// standardSurface's trailing brace then closes W, whose constant 1 drives sheen. The cases with no
// expected warning each switch nothing on: a weight of 0, a displacement that is unauthored or 0,
// or interface inputs with no value. Displacement authored both as an input and through the
// material's output is still named only once.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsdUndrawnInputTest,
    ::testing::Values(
        UndrawnInputCase{"a glass: transmission and coat",
                         standardSurface("float inputs:transmission = 0.9\n"
                                         "float inputs:coat = 1\n"
                                         "color3f inputs:transmission_color = (1, 1, 1)"),
                         "coat, transmission"},
        UndrawnInputCase{"weights of 0 switch nothing on",
                         standardSurface("float inputs:coat = 0\nfloat inputs:sheen = 0\n"
                                         "color3f inputs:coat_color = (1, 0, 0)"),
                         ""},
        UndrawnInputCase{
            "a weight read from a node",
            standardSurface("float inputs:sheen.connect = </Looks/Mat/W.outputs:out>\n"
                            "float inputs:subsurface = 0.5\n"
                            "float inputs:thin_film_thickness = 500\n"
                            "float inputs:specular_anisotropy = 0.3\n"
                            "        }\n        def Shader \"W\" {\n"
                            "            uniform token info:id = \"ND_constant_float\"\n"
                            "            float inputs:value = 1"),
            "sheen, subsurface, thin_film_thickness, specular_anisotropy"},
        UndrawnInputCase{"a preview surface's clearcoat and specular workflow",
                         previewSurface("float inputs:clearcoat = 1\n"
                                        "int inputs:useSpecularWorkflow = 1"),
                         "clearcoat, useSpecularWorkflow"},
        UndrawnInputCase{
            "displacement named once, from the input and the material's output",
            "token outputs:displacement.connect = </Looks/Mat/S.outputs:displacement>\n" +
                previewSurface("float inputs:displacement = 0.1"),
            "displacement"},
        UndrawnInputCase{
            "a preview surface wired as the displacement, its displacement unauthored",
            "token outputs:displacement.connect = </Looks/Mat/S.outputs:displacement>\n" +
                previewSurface(""),
            ""},
        UndrawnInputCase{
            "a preview surface wired as the displacement, its displacement 0",
            "token outputs:displacement.connect = </Looks/Mat/S.outputs:displacement>\n" +
                previewSurface("float inputs:displacement = 0"),
            ""},
        UndrawnInputCase{"a MaterialX displacement network",
                         "token outputs:mtlx:displacement.connect = </Looks/Mat/D.outputs:out>\n" +
                             standardSurface("float inputs:base = 1") +
                             "\n        def Shader \"D\" { uniform token info:id = "
                             "\"ND_displacement_float\" }",
                         "displacement"},
        UndrawnInputCase{
            "inputs declared on the material's interface without a value",
            "float inputs:coat\nfloat inputs:transmission\n" +
                standardSurface("float inputs:coat.connect = </Looks/Mat.inputs:coat>\n"
                                "float inputs:transmission.connect = "
                                "</Looks/Mat.inputs:transmission>"),
            ""}),
    testing::NamedByLabel());

// Two unread nodes of different types, a colour noise and a float noise, are expected to give one
// warning that names their kind, noise3d, only once.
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
  // The constant metalness on the same shader is still read despite the warning.
  EXPECT_NEAR(numberOf(unknownNode.material->metalness), 0.6, 1e-6);

  // A surface whose id the loader does not know. Only the start of the message is checked, with
  // find, so the rest of its wording is free.
  const Loaded unknownSurface = loadTriangle(folder, triangleWithMaterial(R"(
        token outputs:surface.connect = </Looks/Mat/S.outputs:out>
        def Shader "S" { uniform token info:id = "ArnoldStandardSurface" })"));
  ASSERT_EQ(unknownSurface.load.warnings.size(), 1u);
  EXPECT_NE(unknownSurface.load.warnings[0].message.find(
                "The material /Looks/Mat has a surface of the kind ArnoldStandardSurface"),
            std::string::npos);
}

TEST(UsdMaterialNetworkTest, ANetworkPastTheDepthLimitIsNamedInASentenceOfItsOwn) {
  // The base colour passes through 40 dot nodes before it reaches a constant.
  std::string chain;
  // Builds dot nodes D0 to D39, each reading the next one's output. The constant D40 therefore
  // sits 41 nodes below the base colour input, past the 32-node depth the warning names.
  for (int i = 0; i < 40; ++i) {
    chain += "        def Shader \"D" + std::to_string(i) +
             "\" {\n            uniform token info:id = \"ND_dot_color3\"\n"
             "            color3f inputs:in.connect = </Looks/Mat/D" +
             std::to_string(i + 1) + ".outputs:out>\n        }\n";
  }
  // The chain ends in a constant red, so reading it fully would give a red base colour.
  chain +=
      "        def Shader \"D40\" {\n            uniform token info:id = "
      "\"ND_constant_color3\"\n            color3f inputs:value = (1, 0, 0)\n        }";
  testing::TemporaryTestDirectory folder;
  const Loaded deep = loadTriangle(
      folder,
      triangleWithMaterial(
          standardSurface("color3f inputs:base_color.connect = </Looks/Mat/D0.outputs:out>\n"
                          "float inputs:metalness = 0.6") +
          "\n" + chain));
  // The depth limit must come as exactly one warning of its own, and the metalness authored on the
  // surface itself must still be read.
  ASSERT_EQ(deep.load.warnings.size(), 1u);
  EXPECT_EQ(deep.load.warnings[0].code, "usd.material-unsupported");
  EXPECT_EQ(deep.load.warnings[0].message,
            "The material /Looks/Mat has a shader network more than 32 nodes deep, which is read "
            "only to that depth; it is drawn with the values that could be read.");
  EXPECT_NEAR(numberOf(deep.material->metalness), 0.6, 1e-6);
}

// A Knight-like document: a standard_surface reading an sRGB colour image, a roughness image
// and a normal map through a node graph, referenced as /MaterialX/Materials.
TEST(UsdMaterialNetworkTest, MaterialXDocumentsAreReadAsLayersWithTheirImages) {
  testing::TemporaryTestDirectory folder;
  // A single 1×1 RGBA texel (255, 128, 0, 255) is encoded as PNG and written twice. The colour,
  // roughness and normal images all therefore have known contents.
  image::RgbaImage texel(1, 1);
  texel.pixels = {255, 128, 0, 255};
  const std::vector<std::uint8_t> png = image::encodePng(texel);
  folder.writeFile("tex/color.png", std::string(png.begin(), png.end()));
  folder.writeFile("tex/normal.png", std::string(png.begin(), png.end()));
  // The node graph holds three image nodes. rough reads the same color.png as color, which the
  // shared-image check at the end relies on. Mat is a surfacematerial over standard_surface SR.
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
  // The Looks scope references the document's /MaterialX/Materials prim, so /Looks/Mat, the mesh's
  // binding target, is expected to resolve to the MaterialX material Mat.
  const std::string model = triangleBeside(R"(def Scope "Looks" (
    prepend references = @./look.mtlx@</MaterialX/Materials>
)
{
}
)");
  const Loaded loaded = loadTriangle(folder, model);
  ASSERT_NE(loaded.material, nullptr);
  EXPECT_TRUE(loaded.load.warnings.empty());
  // No texture notices are expected either, so both PNG paths must be found relative to the
  // document.
  EXPECT_TRUE(loaded.load.textureNotices.empty());
  // Samples texel (0, 0) of a property's image and keeps its four channels. colorSlot is passed
  // through to sampledTexel and is true only for the diffuse slot.
  auto texelOf = [](const sg::MaterialProperty& property, bool colorSlot) {
    EXPECT_TRUE(property.image() && property.image()->image);
    // The diffuse check traces as follows: red 255 decodes to linear 1.0, times the default base
    // 0.8 gives 0.8, which encodes to 231; blue 0 stays 0 and alpha 255 is kept.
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

// A 1.37 document in the older form: bindinput elements on a shaderref inside material, and a
// parameter instead of an input on the constant.
TEST(UsdMaterialNetworkTest, Version137MaterialXDocumentsAreRead) {
  testing::TemporaryTestDirectory folder;
  folder.writeFile("look.mtlx", R"(<?xml version="1.0"?>
<materialx version="1.37">
  <nodegraph name="NG">
    <constant name="c" type="float">
      <parameter name="value" type="float" value="0.5" />
    </constant>
    <output name="half" type="float" nodename="c" />
  </nodegraph>
  <material name="Mat">
    <shaderref name="SR" node="standard_surface">
      <bindinput name="base" type="float" value="1" />
      <bindinput name="base_color" type="color3" value="0.8, 0.2, 0.1" />
      <bindinput name="metalness" type="float" nodegraph="NG" output="half" />
    </shaderref>
  </material>
</materialx>
)");
  const Loaded loaded = loadTriangle(folder, triangleBeside(R"(def Scope "Looks" (
    prepend references = @./look.mtlx@</MaterialX/Materials>
)
{
}
)"));
  ASSERT_NE(loaded.material, nullptr);
  EXPECT_TRUE(loaded.load.warnings.empty());
  expectColor(loaded.material->diffuse, srgb(0.8, 0.2, 0.1));
  // Metalness comes from the node graph's constant 0.5 through output "half". base 1 leaves
  // base_color (0.8, 0.2, 0.1) unscaled.
  EXPECT_NEAR(numberOf(loaded.material->metalness), 0.5, 1e-6);
}

TEST(UsdMaterialNetworkTest, AGraphThatAmplifiesFailsItsMaterialsPastTheBudgetAndTheStageRenders) {
  // 200 materials of a 20-node graph copy 200 × 23 prims; an allowance of 2000 nodes holds 86
  // of them (and the scene's own nodes).
  testing::TemporaryTestDirectory folder;
  // Writes the amplifying document with 200 materials over a 20-node graph; per the note above,
  // each material brings 23 prims.
  folder.writeFile("many.mtlx", testing::amplifyingMaterialxDocument(200, 20));
  // Referencing all of /MaterialX brings in every material, while /Looks/Mat references M199 alone
  // and mesh First binds M0. M0 is expected to fit the budget and /Looks/Mat to fail it.
  std::string model = triangleBeside(R"(def Scope "MaterialX" (
    prepend references = @./many.mtlx@</MaterialX>
)
{
}
def Scope "Looks"
{
    def Material "Mat" (
        prepend references = @./many.mtlx@</MaterialX/Materials/M199>
    )
    {
    }
}
def Mesh "First" (
    prepend apiSchemas = ["MaterialBindingAPI"]
)
{
    point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0)]
    int[] faceVertexCounts = [3]
    int[] faceVertexIndices = [0, 1, 2]
    rel material:binding = </MaterialX/Materials/M0>
}
)");
  memory::WorkBudget::Allowances allowances = memory::WorkBudget::standardAllowances();
  // Only the nodes measure is changed, to the 2000 the warning quotes; every other measure keeps
  // its standard allowance.
  allowances[static_cast<std::size_t>(memory::WorkBudget::Measure::nodes)] = {2000, 0, 0};
  orvanel::import::SceneFileLoadOptions options;
  options.budget = std::make_shared<memory::WorkBudget>(0, "model.usda", allowances);
  // Going past the nodes allowance is expected to become a warning, not a thrown error, so the
  // load returns a scene.
  const import::SceneFileLoad load = loadUsdScene(folder.writeFile("model.usda", model), options);
  ASSERT_EQ(load.warnings.size(), 1u);
  EXPECT_EQ(load.warnings[0].code, "usd.material-unsupported");
  EXPECT_EQ(load.warnings[0].message,
            "The material /Looks/Mat is not read: its MaterialX network of 23 nodes would bring "
            "the model past 2000 nodes, the most a model of its size may have; it is drawn in the "
            "default material.");
  // The material within the budget is drawn with its network, the other in the default one.
  auto first = load.scene->rootNode()->childNode("First", true);
  ASSERT_TRUE(first && first->geometry());
  // First, bound to M0, is drawn with the network's red diffuse.
  expectColor(first->geometry()->materials().front()->diffuse, srgb(1, 0, 0));
  auto other = load.scene->rootNode()->childNode("M", true);
  ASSERT_TRUE(other && other->geometry());
  // M's material failed the budget and is expected to have a white diffuse.
  expectColor(other->geometry()->materials().front()->diffuse, sg::Color::white());
  // After the load the charged node count stays within 2000, so the refused material did not push
  // it over.
  EXPECT_LE(options.budget->used(memory::WorkBudget::Measure::nodes), 2000u);
}

// Unlike nodes, going past the decodedBytes allowance is expected to throw WorkBudgetError out of
// loadUsdScene.
TEST(UsdMaterialNetworkTest, MaterialXLayersAreChargedAsDecodedBytes) {
  testing::TemporaryTestDirectory folder;
  const std::string document = testing::amplifyingMaterialxDocument(1, 400);
  folder.writeFile("look.mtlx", document);
  const std::filesystem::path model = folder.writeFile(
      "model.usda", "#usda 1.0\ndef Scope \"X\" (references = @./look.mtlx@</MaterialX>)\n{\n}\n");
  memory::WorkBudget::Allowances allowances = memory::WorkBudget::standardAllowances();
  // The allowance equals the MaterialX document's own size, and the test expects loading the
  // layers to exceed it.
  allowances[static_cast<std::size_t>(memory::WorkBudget::Measure::decodedBytes)] = {
      document.size(), 0, 0};
  orvanel::import::SceneFileLoadOptions options;
  options.budget = std::make_shared<memory::WorkBudget>(0, "model.usda", allowances);
  try {
    loadUsdScene(model, options);
    // Reached only if loadUsdScene returns normally, which counts as a failure.
    ADD_FAILURE() << "the layers fitted their budget";
  } catch (const memory::WorkBudgetError& error) {
    // The error must name decodedBytes, not some other measure exhausted along the way.
    EXPECT_EQ(error.measure(), memory::WorkBudget::Measure::decodedBytes);
  }
}

TEST(UsdMaterialNetworkTest, PrimvarReadersGiveVertexColoursOrTheirFallback) {
  testing::TemporaryTestDirectory folder;
  // Two primvar readers with fallbacks feed the diffuse colour and the opacity. One varname is
  // authored as a string and the other as a token.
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
  // Flattens the mesh's first colour source into one list: all components of vertex 0, then vertex
  // 1, and so on. A missing source records a failure and gives an empty list.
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
  // A replace of zero length inserts the primvar declarations inside mesh M, just before its
  // binding line.
  withPrimvars.replace(withPrimvars.find("    rel material:binding"), 0,
                       R"(    float3[] primvars:tint = [(1, 0, 0), (0, 1, 0)] (
        interpolation = "vertex"
    )
    int[] primvars:tint:indices = [1, 0, 1]
    float[] primvars:alpha = [0.5] (
        interpolation = "constant"
    )
)");
  // tint is indexed, so indices [1, 0, 1] pick (0, 1, 0), (1, 0, 0), (0, 1, 0) for the three
  // points. The constant alpha 0.5 fills the fourth component of each, giving four floats per
  // vertex.
  EXPECT_EQ(colorsOf(loadTriangle(folder, withPrimvars)),
            (std::vector<float>{0, 1, 0, 0.5f, 1, 0, 0, 0.5f, 0, 1, 0, 0.5f}));
  // Without the primvars every vertex takes the fallbacks (linear, as the renderer reads them).
  const Loaded plain = loadTriangle(folder, triangleWithMaterial(material));
  EXPECT_EQ(colorsOf(plain), (std::vector<float>{0.5f, 0.25f, 0.125f, 1, 0.5f, 0.25f, 0.125f, 1,
                                                 0.5f, 0.25f, 0.125f, 1}));
  // The tint is carried by the vertex colours, and the diffuse property itself is expected white.
  expectColor(plain.material->diffuse, sg::Color::white());
}

}  // namespace
}  // namespace orvanel::import::usd
