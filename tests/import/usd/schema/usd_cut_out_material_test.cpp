/*
 * Checks how the opacity inputs of a UsdPreviewSurface reach the imported material. Each case
 * becomes one material in a Looks scope, plus a cube of the same name bound to it. After loading,
 * each cube's first material is checked: a positive opacityThreshold becomes alphaCutoff, and a
 * zero or missing one leaves it unset. Transparency takes the authored opacity, or 1 when none is
 * authored.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "import/usd/usd_scene_loader.h"
#include "platform/scene/node.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import::usd {
namespace {

// A material of a preview surface with the given inputs.
std::string material(const std::string& name, const std::string& inputs) {
  // The surface output connects to the Surface shader inside this same material, so the path is
  // built from the material's name; `inputs` is pasted in verbatim and each of its lines must end
  // with a newline.
  return "    def Material \"" + name +
         "\"\n    {\n        token outputs:surface.connect = </Looks/" + name +
         "/Surface.outputs:surface>\n        def Shader \"Surface\"\n        {\n" +
         "            uniform token info:id = \"UsdPreviewSurface\"\n" + inputs +
         "            token outputs:surface\n        }\n    }\n";
}

TEST(UsdCutOutMaterialTest, APositiveOpacityThresholdMakesACutOut) {
  struct Case {
    const char* name;
    const char* inputs;
    std::optional<double> cutoff;
    double transparency;
  };
  const Case cases[] = {
      {"Leaf",
       "            float inputs:opacity = 0.75\n"
       "            float inputs:opacityThreshold = 0.5\n",
       0.5, 0.75},
      {"Glass",
       "            float inputs:opacity = 0.25\n"
       "            float inputs:opacityThreshold = 0\n",
       std::nullopt, 0.25},
      {"Plain", "", std::nullopt, 1.0},
  };
  // All materials go inside Looks before any cube is written, so every binding path /Looks/<name>
  // names a prim that exists.
  std::string stage = "#usda 1.0\ndef Scope \"Looks\"\n{\n";
  for (const Case& c : cases) {
    stage += material(c.name, c.inputs);
  }
  stage += "}\n";
  for (const Case& c : cases) {
    stage += std::string("def Cube \"") + c.name + "\"\n{\n    rel material:binding = </Looks/" +
             c.name + ">\n}\n";
  }
  testing::TemporaryTestDirectory folder;
  const import::SceneFileLoad load = loadUsdScene(folder.writeFile("model.usda", stage), {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto node = load.scene->rootNode()->childNode(c.name, false);
    ASSERT_TRUE(node && node->geometry());
    const auto material = node->geometry()->materials().front();
    // A zero threshold ("Glass") must give no cutoff at all rather than a cutoff of 0.
    EXPECT_EQ(material->alphaCutoff, c.cutoff);
    EXPECT_DOUBLE_EQ(material->transparency, c.transparency);
  }
}

}  // namespace
}  // namespace orvanel::import::usd
