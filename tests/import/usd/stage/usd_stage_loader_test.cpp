/*
 * Tests for loading a USD stage from disk, checking how sublayers, references, variants and
 * packages are composed into a scene and how layers that are left out are reported. No real USD
 * text is parsed. Each file on disk holds only a key, and readerOf turns that key into a Layer by
 * running the matching builder. The loader asks that reader for every layer it opens, so a test
 * controls each layer's content and whether reading it fails. Each test then inspects the scene,
 * the notices and the unavailable layers in the returned SceneFileLoad.
 */
#include "import/usd/usd_stage_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "import/usd/layer/field_names.h"
#include "import/usd/usd_load_error.h"
#include "platform/scene/node.h"
#include "support/temporary_test_directory.h"
#include "support/usdz_package_writer.h"

namespace orvanel::import::usd {
namespace {

using ::testing::HasSubstr;

// Layers are built in code; each test file holds only the name of the layer it stands for.
using LayerBuilder = std::function<void(Layer&)>;

// Returns the reader the loader calls for each layer file. It takes the builder map by value and
// moves it into the lambda, so the reader owns its builders for as long as the loader keeps it.
AssetResolver::LayerReader readerOf(std::map<std::string, LayerBuilder> builders) {
  return [builders = std::move(builders)](std::string_view bytes, const std::string& identifier) {
    // The file's whole content is used as the key, so a file that says "part" builds the "part"
    // layer whatever its name on disk.
    const auto found = builders.find(std::string(bytes));
    if (found == builders.end()) {
      // Unknown content throws. The last test relies on this message reaching the error it gets
      // for a root layer that cannot be read.
      throw Error("no such test layer");
    }
    // The layer takes the identifier the loader passed in, not the map key, so notices name files
    // such as "root.usda".
    Layer layer(identifier);
    found->second(layer);
    return layer;
  };
}

Path path(const char* text) {
  return *Path::parse(text);
}

// Defines a prim under the parent path; prims default to type Xform unless a type is given.
Spec* def(Layer& layer, const char* parent, const char* name, const char* type = "Xform") {
  return layer.createPrim(path(parent), name, Specifier::Def, type);
}

void attribute(Layer& layer, const char* owner, const char* name, Value value) {
  layer.createProperty(path(owner), name, SpecType::Attribute)
      ->setField(fields::kDefault, std::move(value));
}

// Authors both the translate value and an op order that lists it, so the prim's transform has one
// translate op.
void translate(Layer& layer, const char* prim, double x, double y, double z) {
  attribute(layer, prim, "xformOp:translate", Vec3d{{x, y, z}});
  attribute(layer, prim, "xformOpOrder", std::vector<Token>{{"xformOp:translate"}});
}

// Four points joined into one four-sided face.
void unitQuad(Layer& layer, const char* prim) {
  attribute(layer, prim, "points",
            std::vector<Vec3f>{{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}});
  attribute(layer, prim, "faceVertexCounts", std::vector<std::int32_t>{4});
  attribute(layer, prim, "faceVertexIndices", std::vector<std::int32_t>{0, 1, 2, 3});
}

template <typename T>
ListOp<T> prepended(std::vector<T> items) {
  ListOp<T> op;
  op.prependedItems = std::move(items);
  return op;
}

// Searches from the scene's root node with the flag set to true. The Quad check in the first test
// passes false instead, to look only among Part's own children.
std::shared_ptr<sg::Node> find(const sg::Scene& scene, const std::string& name) {
  return scene.rootNode()->childNode(name, true);
}

TEST(UsdStageLoaderTest, ComposesSublayersReferencesAndVariantsAndSkipsWhatItCannotReach) {
  testing::TemporaryTestDirectory folder;
  folder.writeFile("model/root.usda", "root");
  folder.writeFile("model/sub.usda", "sub");
  folder.writeFile("model/parts/part.usda", "part");
  // This file holds valid content ("part"), so its absence from the scene comes from where it
  // lies, one folder above model/, and not from a failed read.
  folder.writeFile("outside.usda", "part");
  std::map<std::string, LayerBuilder> layers{
      {"root",
       [](Layer& layer) {
         // The sublayer path is relative, so it resolves next to root.usda, inside model/.
         layer.pseudoRoot().setField(fields::kSubLayers, std::vector<std::string>{"sub.usda"});
         // The test later expects this Z axis to give an up axis of (0, 0, 1).
         layer.pseudoRoot().setField(fields::kUpAxis, Token{"Z"});
         def(layer, "/", "World");
         Spec* part = def(layer, "/World", "Part");
         part->setField(fields::kReferences,
                        prepended(std::vector<Reference>{{"parts/part.usda", {}, {}, {}}}));
         translate(layer, "/World/Part", 1, 0, 0);
         Spec* outside = def(layer, "/World", "Outside");
         outside->setField(fields::kReferences,
                           prepended(std::vector<Reference>{{"../outside.usda", {}, {}, {}}}));
         Spec* looped = def(layer, "/World", "Loop");
         looped->setField(fields::kReferences,
                          prepended(std::vector<Reference>{{"", path("/World/Loop"), {}, {}}}));
         Spec* choice = def(layer, "/World", "Choice");
         choice->setField(fields::kVariantSetNames, prepended(std::vector<std::string>{"look"}));
         // Of the two variants authored below, this selection picks "big".
         choice->setField(fields::kVariantSelection, VariantSelectionMap{{"look", "big"}});
         layer.createVariant(path("/World/Choice"), "look", "big");
         layer.createPrim(path("/World/Choice{look=big}"), "Big", Specifier::Def, "Cube");
         layer.createVariant(path("/World/Choice"), "look", "small");
         layer.createPrim(path("/World/Choice{look=small}"), "Small", Specifier::Def, "Cube");
       }},
      {"sub",
       [](Layer& layer) {
         // An over adds opinions to World without defining it again, so the sublayer can add
         // FromSublayer beside the root layer's prims.
         layer.createPrim(path("/"), "World", Specifier::Over);
         def(layer, "/World", "FromSublayer", "Sphere");
         // A weaker opinion than the root layer's translate.
         layer.createPrim(path("/World"), "Part", Specifier::Over);
         translate(layer, "/World/Part", 5, 0, 0);
       }},
      {"part",
       [](Layer& layer) {
         // Used only because the reference to this layer names no prim.
         layer.pseudoRoot().setField(fields::kDefaultPrim, Token{"Asset"});
         def(layer, "/", "Asset");
         def(layer, "/Asset", "Quad", "Mesh");
         unitQuad(layer, "/Asset/Quad");
       }},
  };
  orvanel::import::SceneFileLoad load =
      loadUsdStage(folder.path() / "model/root.usda", {}, readerOf(layers));
  const sg::Scene& scene = *load.scene;
  EXPECT_EQ(scene.upAxis(), glm::dvec3(0, 0, 1));
  ASSERT_NE(find(scene, "FromSublayer"), nullptr);
  ASSERT_NE(find(scene, "FromSublayer")->geometry(), nullptr);
  auto part = find(scene, "Part");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->position(), glm::dvec3(1, 0, 0));  // the root layer's opinion wins
  auto quad = part->childNode("Quad", false);
  ASSERT_NE(quad, nullptr);
  ASSERT_NE(quad->geometry(), nullptr);
  // The single four-vertex face of the unit quad is expected to give 2 primitives.
  EXPECT_EQ(quad->geometry()->elements().front()->primitiveCount(), 2u);
  // The reference leaving the model's folder is skipped; the cycle ends.
  ASSERT_NE(find(scene, "Outside"), nullptr);
  // The prim stays but has no children, because its reference brought nothing in.
  EXPECT_TRUE(find(scene, "Outside")->children().empty());
  // The cycle is cut at the arc, and the prim that held it is kept.
  EXPECT_NE(find(scene, "Loop"), nullptr);
  // Only the selected variant's prims.
  EXPECT_NE(find(scene, "Big"), nullptr);
  EXPECT_EQ(find(scene, "Small"), nullptr);
  // What was left out is said, once each: the layer not found, the cycle cut.
  ASSERT_EQ(load.unavailableLayers.size(), 1u);
  EXPECT_EQ(load.unavailableLayers[0].path, "../outside.usda");
  // An empty reason is how these tests see a layer that was never read, here because of its place
  // outside the folder.
  EXPECT_EQ(load.unavailableLayers[0].reason, "");
  EXPECT_THAT(load.notices,
              ::testing::ElementsAre("The reference to /World/Loop in root.usda was cut: it leads "
                                     "back to itself (a cycle of composition arcs)."));
}

TEST(UsdStageLoaderTest, SaysWhichLayersItLeftOutAndWhy) {
  testing::TemporaryTestDirectory folder;
  folder.writeFile("root.usda", "root");
  folder.writeFile("a.usda", "a");
  folder.writeFile("broken.usda", "broken");
  // A package nested nine deep below the model's folder.
  std::string nested = testing::writeUsdzPackage({{"leaf.usda", "a"}});
  std::string deepPath = "leaf.usda";
  // Wraps from level 9 down to 1. For example, after level 9 deepPath is "p9.usdz[leaf.usda]", and
  // after level 1 it is "p1.usdz[p2.usdz[...p9.usdz[leaf.usda]...]]". Together with p0.usdz on
  // disk, that gives ten packages in the path.
  for (int level = 9; level >= 1; --level) {
    const std::string name = "p" + std::to_string(level) + ".usdz";
    nested = testing::writeUsdzPackage({{name, nested}});
    deepPath = name + "[" + deepPath + "]";
  }
  folder.writeFile("p0.usdz", nested);
  std::map<std::string, LayerBuilder> layers{
      {"root",
       [&deepPath](Layer& layer) {
         // The order of this list is the order the expected reasons must follow. a.usda loads, so
         // it gives no reason.
         layer.pseudoRoot().setField(
             fields::kSubLayers, std::vector<std::string>{"a.usda", "broken.usda", "missing.usda",
                                                          "p0.usdz[" + deepPath + "]"});
         def(layer, "/", "World");
       }},
      {"a",
       [](Layer& layer) {
         // a.usda names root.usda, which is already being composed, so that arc becomes the one
         // cycle notice while FromA is still loaded.
         layer.pseudoRoot().setField(fields::kSubLayers, std::vector<std::string>{"root.usda"});
         def(layer, "/", "FromA");
       }},
      {"broken", [](Layer&) { throw Error("its third line is damaged"); }},
  };
  orvanel::import::SceneFileLoad load =
      loadUsdStage(folder.path() / "root.usda", {}, readerOf(layers));
  EXPECT_NE(find(*load.scene, "FromA"), nullptr);
  EXPECT_THAT(load.notices,
              ::testing::ElementsAre("The sublayer root.usda of a.usda was left out: it is among "
                                     "its own sublayers (a cycle)."));
  std::vector<std::string> reasons;
  for (const import::UnavailableFileNotice& notice : load.unavailableLayers) {
    // Every left-out layer is named in root.usda's sublayer list, so each notice names that file.
    EXPECT_EQ(notice.namingFile, "root.usda");
    // missing.usda has no file, so its reason is empty and the entry reads "missing.usda: ".
    reasons.push_back(notice.path + ": " + notice.reason);
  }
  EXPECT_THAT(reasons, ::testing::ElementsAre(
                           "broken.usda: its third line is damaged", "missing.usda: ",
                           "p0.usdz[" + deepPath + "]: it is nested more than 8 packages deep"));
}

TEST(UsdStageLoaderTest, LoadsTheRootLayerOfAPackage) {
  testing::TemporaryTestDirectory folder;
  // scene.usda is written first in the package. The test expects it to become the root layer, with
  // more.usda reached only through the reference.
  folder.writeFile("model.usdz",
                   testing::writeUsdzPackage({{"scene.usda", "scene"}, {"more.usda", "more"}}));
  std::map<std::string, LayerBuilder> layers{
      {"scene",
       [](Layer& layer) {
         Spec* world = def(layer, "/", "World");
         world->setField(fields::kReferences,
                         prepended(std::vector<Reference>{{"more.usda", path("/M"), {}, {}}}));
       }},
      {"more", [](Layer& layer) {
         def(layer, "/", "M");
         def(layer, "/M", "Ball", "Sphere");
       }}};
  orvanel::import::SceneFileLoad load =
      loadUsdStage(folder.path() / "model.usdz", {}, readerOf(layers));
  auto ball = find(*load.scene, "Ball");
  ASSERT_NE(ball, nullptr);
  // Ball sits under World rather than M, which shows that the referenced prim was mapped onto the
  // referencing one.
  EXPECT_EQ(ball->parent()->name(), std::optional<std::string>("World"));
}

// Inside a package, asset paths follow the same rules as on disk: a ":" past the first folder is
// part of a name, and a path from a home folder is not followed as written.
TEST(UsdStageLoaderTest, PathsInsideAPackageFollowTheRulesOfPathsOnDisk) {
  testing::TemporaryTestDirectory folder;
  folder.writeFile("model.usdz", testing::writeUsdzPackage({{"scene.usda", "scene"},
                                                            {"parts/a:b.usda", "colon"},
                                                            {"~/home.usda", "home"}}));
  std::map<std::string, LayerBuilder> layers{
      {"scene",
       [](Layer& layer) {
         def(layer, "/", "World")
             ->setField(fields::kReferences,
                        prepended(std::vector<Reference>{{"parts/a:b.usda", path("/C"), {}, {}},
                                                         {"~/home.usda", path("/H"), {}, {}}}));
       }},
      {"colon",
       [](Layer& layer) {
         def(layer, "/", "C");
         def(layer, "/C", "Ball", "Sphere");
       }},
      {"home", [](Layer& layer) {
         def(layer, "/", "H");
         def(layer, "/H", "Cube", "Cube");
       }}};
  orvanel::import::SceneFileLoad load =
      loadUsdStage(folder.path() / "model.usdz", {}, readerOf(layers));
  EXPECT_NE(find(*load.scene, "Ball"), nullptr);
  // The Cube from home.usda must not appear, and that reference is the only unavailable layer.
  EXPECT_EQ(find(*load.scene, "Cube"), nullptr);
  ASSERT_EQ(load.unavailableLayers.size(), 1u);
  EXPECT_EQ(load.unavailableLayers[0].path, "~/home.usda");
}

TEST(UsdStageLoaderTest, AnUnreadableRootLayerFailsWithASentenceNamingTheFile) {
  testing::TemporaryTestDirectory folder;
  folder.writeFile("broken.usda", "nonsense");
  try {
    // An empty builder map makes every read throw, including the read of the root layer.
    loadUsdStage(folder.path() / "broken.usda", {}, readerOf({}));
    FAIL() << "loaded an unreadable layer";
  } catch (const UsdLoadError& error) {
    EXPECT_THAT(error.description(), HasSubstr("broken.usda"));
    EXPECT_THAT(error.description(), HasSubstr("no such test layer"));
  }
}

}  // namespace
}  // namespace orvanel::import::usd
