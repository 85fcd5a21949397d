/*
 * Checks how the USD loader composes stages: the strength order of composition arcs, layer and
 * reference cycles, classes that a referencing layer speaks for, sublayer time offsets and layers
 * inside usdz packages. Most tests give each prim an x translation through translated and read it
 * back with positionOf, so the x found tells which opinion won. The last three tests check node
 * presence or material names in place of positions.
 */
#include <gtest/gtest.h>

#include <map>

#include "import/usd/usd_scene_loader.h"
#include "platform/scene/node.h"
#include "support/temporary_test_directory.h"
#include "support/usdz_package_writer.h"

namespace orvanel::import::usd {
namespace {

// std::to_string writes six decimals, e.g. 4 becomes "4.000000"; the text is meant to go inside a
// prim's braces.
std::string translated(double x) {
  return "double3 xformOp:translate = (" + std::to_string(x) +
         ", 0, 0)\n uniform token[] xformOpOrder = [\"xformOp:translate\"]\n";
}

// A missing node answers -1, a value no case expects, so an absent prim fails the comparison
// instead of dereferencing null.
double positionOf(const sg::Scene& scene, const std::string& name) {
  auto node = scene.rootNode()->childNode(name, true);
  return node ? node->position().x : -1.0;
}

// Each prim pairs two adjacent arcs, in the order local, inherits, variants, references, payload,
// specializes, and each arc's value is distinct, from 1 (local) up to 6 (the specialized class),
// so the x found names the winner.
TEST(UsdCompositionTest, StrongerArcsWinInUsdsOrder) {
  // Each prim gets the same opinion from two arcs: the stronger one's value must show.
  testing::TemporaryTestDirectory folder;
  folder.writeFile("ref.usda", "#usda 1.0\ndef Xform \"R\" {\n" + translated(4) + "}\n");
  folder.writeFile("payload.usda", "#usda 1.0\ndef Xform \"P\" {\n" + translated(5) + "}\n");
  // Selects variant "a" of set "v"; it is spliced into the metadata of two prims so the variant
  // competes with an inherit and with a reference.
  const std::string variant = R"(
    variantSets = "v"
    variants = { string v = "a" }
)";
  const std::string variantBody = "variantSet \"v\" = { \"a\" {\n" + translated(3) + "} }\n";
  auto model = folder.writeFile(
      "model.usda",
      "#usda 1.0\n"
      "class Xform \"Class\" {\n" +
          translated(2) +
          "}\n"
          "class Xform \"Special\" {\n" +
          translated(6) +
          "}\n"
          "def Xform \"LocalOverInherit\" (inherits = </Class>) {\n" +
          translated(1) +
          "}\n"
          "def Xform \"InheritOverVariant\" (inherits = </Class>" +
          variant + ") {\n" + variantBody +
          "}\n"
          "def Xform \"VariantOverReference\" (references = @ref.usda@</R>" +
          variant + ") {\n" + variantBody +
          "}\n"
          "def Xform \"ReferenceOverPayload\" (references = @ref.usda@</R>\n payload = "
          "@payload.usda@</P>) {}\n"
          "def Xform \"PayloadOverSpecialize\" (payload = @payload.usda@</P>\n specializes = "
          "</Special>) {}\n"
          "def Xform \"SpecializeAlone\" (specializes = </Special>) {}\n");
  // The model path came back from writeFile, so the referenced and payload layers resolve beside
  // it.
  auto scene = loadUsdScene(model, {}).scene;
  // SpecializeAlone expects 6 to show the weakest arc still applies when nothing else speaks.
  const std::map<std::string, double> expected{
      {"LocalOverInherit", 1},     {"InheritOverVariant", 2},    {"VariantOverReference", 3},
      {"ReferenceOverPayload", 4}, {"PayloadOverSpecialize", 5}, {"SpecializeAlone", 6}};
  for (const auto& [name, x] : expected) {
    EXPECT_DOUBLE_EQ(positionOf(*scene, name), x) << name;
  }
  // Classes are abstract: they make no nodes.
  EXPECT_EQ(scene->rootNode()->childNode("Class", false), nullptr);
}

// a sublayers b and b sublayers a, and FromA and Loop reference each other across the two; the
// load must end and still build what is reachable.
TEST(UsdCompositionTest, CyclesEndAndEverythingElseStillLoads) {
  testing::TemporaryTestDirectory folder;
  folder.writeFile("a.usda",
                   "#usda 1.0\n(\n subLayers = [@b.usda@]\n)\n"
                   "def Xform \"FromA\" (references = @b.usda@</Loop>) {}\n");
  folder.writeFile("b.usda",
                   "#usda 1.0\n(\n subLayers = [@a.usda@]\n)\n"
                   "def Xform \"Loop\" (references = @a.usda@</FromA>) {\n"
                   " def Cube \"Box\" {}\n}\n");
  // The root is named by path because the writeFile result was not kept.
  auto scene = loadUsdScene(folder.path() / "a.usda", {}).scene;
  auto fromA = scene->rootNode()->childNode("FromA", false);
  ASSERT_NE(fromA, nullptr);
  // FromA gets Box through its reference to Loop, even though the cycle returns through FromA
  // itself.
  EXPECT_NE(fromA->childNode("Box", false), nullptr);
  // Loop appears at the root because b is a sublayer of a.
  EXPECT_NE(scene->rootNode()->childNode("Loop", false), nullptr);
}

// Expected: Part 7 (the root's class over the asset's 2), Own 7 (the root's class over Own's own
// 1), Local 8 (the root's over mapped to /World/Ref/_Local over the asset's 4) and Other 3 (the
// root says nothing of _Other).
TEST(UsdCompositionTest, RootLayerClassesReachPrimsInsideReferences) {
  // The referenced layer's prims inherit its own classes; the root layer speaks for those
  // classes too (a global class by the same path, a local one mapped through the reference),
  // and its opinions are stronger than everything the referenced layer says.
  testing::TemporaryTestDirectory folder;
  folder.writeFile("asset.usda",
                   "#usda 1.0\n"
                   "class Xform \"_Part\" {\n" +
                       translated(2) +
                       "}\n"
                       "class Xform \"_Other\" {\n" +
                       translated(3) +
                       "}\n"
                       "def Xform \"Model\" {\n"
                       " class Xform \"_Local\" {\n" +
                       translated(4) +
                       " }\n"
                       " def Xform \"Part\" (inherits = </_Part>) {}\n"
                       " def Xform \"Own\" (inherits = </_Part>) {\n" +
                       translated(1) +
                       " }\n"
                       " def Xform \"Local\" (inherits = </Model/_Local>) {}\n"
                       " def Xform \"Other\" (inherits = </_Other>) {}\n"
                       "}\n");
  // The root's _Part is a typeless class; besides translation 7 it adds a child cube, which must
  // show up under every prim that inherits _Part.
  auto model = folder.writeFile("model.usda",
                                "#usda 1.0\n"
                                "class \"_Part\" {\n" +
                                    translated(7) +
                                    " def Cube \"Added\" {}\n}\n"
                                    "def Xform \"World\" {\n"
                                    " def Xform \"Ref\" (references = @asset.usda@</Model>) {\n"
                                    "  over \"_Local\" {\n" +
                                    translated(8) +
                                    "  }\n"
                                    " }\n"
                                    "}\n");
  auto scene = loadUsdScene(model, {}).scene;
  const std::map<std::string, double> expected{{"Part", 7}, {"Own", 7}, {"Local", 8}, {"Other", 3}};
  for (const auto& [name, x] : expected) {
    EXPECT_DOUBLE_EQ(positionOf(*scene, name), x) << name;
  }
  auto part = scene->rootNode()->childNode("Part", true);
  ASSERT_NE(part, nullptr);
  EXPECT_NE(part->childNode("Added", false), nullptr);
  // The class itself yields no node anywhere.
  EXPECT_EQ(scene->rootNode()->childNode("_Part", true), nullptr);
}

TEST(UsdCompositionTest, PathsAuthoredOnAReferencedLayersClassesMapIntoTheReferencingPrim) {
  // The classes bind materials of the referenced model by the model's own paths; through the
  // reference those are the paths below the referencing prim, for a global class and for one
  // inside the model alike.
  testing::TemporaryTestDirectory folder;
  // NAME occurs twice, as the material's name and inside its surface connection, so both are
  // replaced.
  const std::string material = R"(
        def Material "NAME" {
            token outputs:surface.connect = </Model/Looks/NAME/Surface.outputs:surface>
            def Shader "Surface" {
                uniform token info:id = "UsdPreviewSurface"
                token outputs:surface
            }
        })";
  const auto looks = [&](std::initializer_list<const char*> names) {
    std::string text = "    def Scope \"Looks\" {";
    for (const char* name : names) {
      std::string one = material;
      // Replaces every occurrence: each pass searches the string again from the start, and 4 is
      // the length of "NAME".
      for (std::size_t at; (at = one.find("NAME")) != std::string::npos;) {
        one.replace(at, 4, name);
      }
      text += one;
    }
    return text + "\n    }\n";
  };
  // defaultPrim lets the root reference asset.usda without a target path. Plain has no binding of
  // its own and gets Green through the binding Model takes from _Global; Tinted binds Blue through
  // _Local.
  folder.writeFile("asset.usda",
                   "#usda 1.0\n(\n defaultPrim = \"Model\"\n)\n"
                   "class \"_Global\" {\n"
                   " rel material:binding = </Model/Looks/Green>\n"
                   "}\n"
                   "def Xform \"Model\" (inherits = </_Global>) {\n"
                   " class \"_Local\" {\n"
                   "  rel material:binding = </Model/Looks/Blue>\n"
                   " }\n"
                   " def Cube \"Plain\" {}\n"
                   " def Cube \"Tinted\" (inherits = </Model/_Local>) {}\n" +
                       looks({"Green", "Blue"}) + "}\n");
  // Through this reference, /Model/Looks/Green in the class must resolve to
  // /World/Ref/Looks/Green.
  auto model = folder.writeFile("model.usda",
                                "#usda 1.0\ndef Xform \"World\" {\n"
                                " def \"Ref\" (references = @asset.usda@) {}\n"
                                "}\n");
  auto scene = loadUsdScene(model, {}).scene;
  // A material's name is the name of its prim, so it shows which of the two bindings won.
  for (const auto& [name, expected] : {std::pair{"Plain", "Green"}, std::pair{"Tinted", "Blue"}}) {
    auto node = scene->rootNode()->childNode(name, true);
    ASSERT_NE(node, nullptr) << name;
    ASSERT_NE(node->geometry(), nullptr) << name;
    EXPECT_EQ(node->geometry()->materials().front()->name, expected) << name;
  }
}

TEST(UsdCompositionTest, ClassesAreImpliedIntoEveryReferencingLayerStack) {
  // stage → set.usda → asset.usda: the set speaks for the asset's global and local classes in
  // its own namespace, and the stage, when it speaks too, is stronger still.
  testing::TemporaryTestDirectory folder;
  // The asset alone would place Item at 1 and Part at 4.
  folder.writeFile("asset.usda",
                   "#usda 1.0\n"
                   "class Xform \"_Place\" {\n" +
                       translated(1) +
                       "}\n"
                       "def Xform \"Asset\" (inherits = </_Place>) {\n"
                       " class Xform \"_Local\" {\n" +
                       translated(4) +
                       " }\n"
                       " def Xform \"Part\" (inherits = </Asset/_Local>) {}\n"
                       "}\n");
  // set.usda speaks for the global class by its own path and for the local one below Item, giving
  // 2 and 5.
  folder.writeFile("set.usda",
                   "#usda 1.0\n"
                   "over \"_Place\" {\n" +
                       translated(2) +
                       "}\n"
                       "def Xform \"Set\" {\n"
                       " def \"Item\" (references = @asset.usda@</Asset>) {\n"
                       "  over \"_Local\" {\n" +
                       translated(5) +
                       "  }\n"
                       " }\n"
                       "}\n");
  const std::string stage = "#usda 1.0\ndef Xform \"World\" (references = @set.usda@</Set>) {}\n";
  // The quiet stage says nothing of the classes, so the set's values, 2 and 5, win.
  auto quiet = loadUsdScene(folder.writeFile("quiet.usda", stage), {}).scene;
  EXPECT_DOUBLE_EQ(positionOf(*quiet, "Item"), 2);
  EXPECT_DOUBLE_EQ(positionOf(*quiet, "Part"), 5);
  // The same stage plus its own _Place class of 3, which beats the set's 2.
  auto speaking = loadUsdScene(folder.writeFile("speaking.usda", stage + "class \"_Place\" {\n" +
                                                                     translated(3) + "}\n"),
                               {})
                      .scene;
  EXPECT_DOUBLE_EQ(positionOf(*speaking, "Item"), 3);
}

// With offset 10, stage time 10 maps to layer time 10 − 10 = 0, whose sample is 7; an unmapped
// time would find the sample 9.
TEST(UsdCompositionTest, SublayerOffsetsMapTheStartTimeIntoTheLayer) {
  testing::TemporaryTestDirectory folder;
  folder.writeFile("anim.usda",
                   "#usda 1.0\ndef Xform \"Moving\" {\n double3 xformOp:translate.timeSamples = "
                   "{0: (7, 0, 0), 10: (9, 0, 0)}\n"
                   " uniform token[] xformOpOrder = [\"xformOp:translate\"]\n}\n");
  auto model = folder.writeFile(
      "model.usda",
      "#usda 1.0\n(\n startTimeCode = 10\n subLayers = [@anim.usda@ (offset = 10)]\n)\n");
  EXPECT_DOUBLE_EQ(positionOf(*loadUsdScene(model, {}).scene, "Moving"), 7.0);
}

TEST(UsdCompositionTest, PackagedLayersReferenceFilesBesideThemInThePackage) {
  testing::TemporaryTestDirectory folder;
  // The inner package's bytes are stored as a file inside the outer package.
  const std::string inner = testing::writeUsdzPackage(
      {{"deep.usda", "#usda 1.0\ndef Xform \"D\" {\n def Sphere \"Ball\" {}\n}\n"}});
  auto model = folder.writeFile(
      "model.usdz",
      testing::writeUsdzPackage(
          {{"root.usda",
            "#usda 1.0\ndef Xform \"World\" (references = @parts/part.usda@</P>) {}\n"},
           {"parts/part.usda",
            "#usda 1.0\ndef Xform \"P\" (references = @inner.usdz[deep.usda]@</D>) {}\n"},
           {"parts/inner.usdz", inner}}));
  // root.usda sits in the package root, and parts/part.usda names inner.usdz relative to its own
  // folder, so the reference must resolve to parts/inner.usdz.
  auto scene = loadUsdScene(model, {}).scene;
  auto world = scene->rootNode()->childNode("World", false);
  ASSERT_NE(world, nullptr);
  // Ball is reached through P and D, across both packages.
  EXPECT_NE(world->childNode("Ball", false), nullptr);
}

}  // namespace
}  // namespace orvanel::import::usd
