// The composed stage itself: which prims it holds and the values they resolve to, for variant
// selections spread over several layers and for classes reached through internal references.

#include "import/usd/stage/stage_composer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "import/usd/usda/usda_reader.h"
#include "platform/memory/work_budget.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import::usd {
namespace {

namespace stdfs = std::filesystem;

const stdfs::path kCompositionAssets =
    stdfs::path(ORVANEL_FIXTURES_DIR) / "usd-real/test_assets/foundation/stage_composition";

// The stage composed from the USDA layer `file` and the layers beside it.
Stage compose(const stdfs::path& file) {
  memory::WorkBudget budget;
  AssetResolver resolver(
      orvanel::import::detail::StagedFileLocator(file.parent_path(), nullptr, {}),
      [](std::string_view bytes, const std::string& identifier) {
        return readUsdaLayer(bytes, identifier);
      },
      budget);
  return composeStage(resolver, budget, file.filename().string());
}

const StagePrim* prim(const Stage& stage, const std::string& path) {
  return stage.find(*Path::parse(path));
}

// The prim's string attribute `name`, or nothing when the prim or the value is missing.
std::optional<std::string> text(const Stage& stage, const std::string& path,
                                const char* name = "tag") {
  const StagePrim* found = prim(stage, path);
  const Value* value = found != nullptr ? found->value(name) : nullptr;
  const std::string* held = value != nullptr ? value->getIf<std::string>() : nullptr;
  return held != nullptr ? std::optional<std::string>(*held) : std::nullopt;
}

TEST(UsdStageComposerTest, AVariantSelectionIsTheStrongestOpinionOfEveryLayerComposed) {
  // root.usda references mid.usda, which references leaf.usda. The leaf defines the variant
  // sets and a default choice of its own; the mid layer chooses otherwise, and a choice made
  // inside the chosen variant picks the variant of a second set. The root may speak last.
  testing::TemporaryTestDirectory folder;
  folder.writeFile("leaf.usda", R"(#usda 1.0
(
    defaultPrim = "Leaf"
)

def Xform "Leaf" (
    variants = {
        string shape = "cube"
    }
    prepend variantSets = ["shape", "size"]
)
{
    variantSet "shape" = {
        "cube" {
            def Cube "Body" {}
        }
        "sphere" (
            variants = {
                string size = "big"
            }
        ) {
            def Sphere "Body" {}
        }
    }
    variantSet "size" = {
        "big" {
            string tag = "big"
        }
        "small" {
            string tag = "small"
        }
    }
}
)");
  folder.writeFile("mid.usda", R"(#usda 1.0
def Xform "Mid" (
    references = @leaf.usda@
    variants = {
        string shape = "sphere"
    }
)
{
}
)");
  struct Case {
    const char* name;
    const char* rootSelections;
    const char* bodyType;  // "" when there is no body
    std::optional<std::string> tag;
  };
  const Case cases[] = {
      {"the referenced layer chooses", "", "Sphere", "big"},
      {"the root overrides the referenced layer", "string shape = \"cube\"", "Cube", std::nullopt},
      {"the root overrides a choice made inside a variant", "string size = \"small\"", "Sphere",
       "small"},
      {"an empty selection chooses no variant", "string shape = \"\"", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const stdfs::path root =
        folder.writeFile("root.usda", std::string("#usda 1.0\ndef Xform \"Model\" (\n"
                                                  "    references = @mid.usda@</Mid>\n"
                                                  "    variants = {\n        ") +
                                          c.rootSelections + "\n    }\n)\n{\n}\n");
    const Stage stage = compose(root);
    const StagePrim* body = prim(stage, "/Model/Body");
    EXPECT_EQ(body != nullptr ? body->typeName : "", c.bodyType);
    EXPECT_EQ(text(stage, "/Model"), c.tag);
  }
}

TEST(UsdStageComposerTest, AStrongerSublayersVariantSelectionBeatsAWeakerOnes) {
  // The root defines the variant set; two sublayers choose differently. The sublayer listed
  // first is the stronger, whichever of the two it is.
  testing::TemporaryTestDirectory folder;
  folder.writeFile("cube.usda",
                   "#usda 1.0\nover \"Model\" (\n    variants = {\n"
                   "        string shape = \"cube\"\n    }\n)\n{\n}\n");
  folder.writeFile("sphere.usda",
                   "#usda 1.0\nover \"Model\" (\n    variants = {\n"
                   "        string shape = \"sphere\"\n    }\n)\n{\n}\n");
  const struct {
    const char* subLayers;
    const char* bodyType;
  } cases[] = {
      {"@cube.usda@, @sphere.usda@", "Cube"},
      {"@sphere.usda@, @cube.usda@", "Sphere"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subLayers);
    const stdfs::path root = folder.writeFile(
        "root.usda", std::string("#usda 1.0\n(\n    subLayers = [") + c.subLayers + R"(]
)

def Xform "Model" (
    prepend variantSets = "shape"
)
{
    variantSet "shape" = {
        "cube" {
            def Cube "Body" {}
        }
        "sphere" {
            def Sphere "Body" {}
        }
    }
}
)");
    const Stage stage = compose(root);
    const StagePrim* body = prim(stage, "/Model/Body");
    EXPECT_EQ(body != nullptr ? body->typeName : "", c.bodyType);
  }
}

TEST(UsdStageComposerTest, ClassesInsideAnInternallyReferencedPrimAreImpliedIntoTheReferencer) {
  // /World/other references /World/cubeScene of the same layer. A class beside the inheriting
  // prims maps through the reference to /World/other/_local, whose opinions then beat what the
  // referenced prims say themselves; a global class keeps its path, where the root layer's
  // override applies to both copies alike, and is not made stronger than the prim's own opinion.
  testing::TemporaryTestDirectory folder;
  folder.writeFile("classes.usda", R"(#usda 1.0
class "_class_x"
{
    string tag = "class"
}
)");
  const stdfs::path root = folder.writeFile("root.usda", R"(#usda 1.0
(
    subLayers = [@classes.usda@]
)

over "_class_x"
{
    string tag = "root override"
}

def Xform "World"
{
    def Xform "cubeScene"
    {
        def "_local"
        {
            string tag = "local class"
        }
        def Cube "fromGlobal" (inherits = </_class_x>) {}
        def Cube "ownOverGlobal" (inherits = </_class_x>)
        {
            string tag = "own"
        }
        def Cube "fromLocal" (inherits = </World/cubeScene/_local>) {}
        def Cube "ownOverLocal" (inherits = </World/cubeScene/_local>)
        {
            string tag = "own"
        }
        def Cube "specialized" (specializes = </World/cubeScene/_local>)
        {
            string tag = "own"
        }
    }

    def Xform "other" (references = </World/cubeScene>)
    {
        over "_local"
        {
            string tag = "other's class"
        }
    }
}
)");
  const Stage stage = compose(root);
  const std::pair<const char*, std::string> expected[] = {
      {"/World/cubeScene/fromGlobal", "root override"},
      {"/World/other/fromGlobal", "root override"},
      {"/World/cubeScene/ownOverGlobal", "own"},
      {"/World/other/ownOverGlobal", "own"},
      {"/World/cubeScene/fromLocal", "local class"},
      {"/World/other/fromLocal", "other's class"},
      {"/World/cubeScene/ownOverLocal", "own"},
      {"/World/other/ownOverLocal", "other's class"},
      {"/World/other/specialized", "own"},
  };
  for (const auto& [path, tag] : expected) {
    EXPECT_EQ(text(stage, path), tag) << path;
  }
}

TEST(UsdStageComposerTest, ClassesInsideAChosenVariantReachTheReferencingLayer) {
  // The inherit is authored inside the referenced layer's variant: the referencing layer's
  // opinion of the class still applies, past the variant and the reference.
  testing::TemporaryTestDirectory folder;
  folder.writeFile("asset.usda", R"(#usda 1.0
class "_look"
{
    string tag = "asset's class"
}

def Xform "Asset" (
    variants = {
        string look = "styled"
    }
    prepend variantSets = "look"
)
{
    variantSet "look" = {
        "styled" (inherits = </_look>) {}
    }
}
)");
  const stdfs::path root = folder.writeFile("root.usda", R"(#usda 1.0
class "_look"
{
    string tag = "root's class"
}

def Xform "Model" (references = @asset.usda@</Asset>) {}
)");
  EXPECT_EQ(text(compose(root), "/Model"), "root's class");
}

TEST(UsdStageComposerTest, ThePublicCompositionAssetsComposeAsTheirReferencePicturesShow) {
  // Display colours (none where the cube is the default grey) and whether each cube is drawn.
  struct Case {
    const char* file;
    const char* prim;
    std::optional<std::array<float, 3>> colour;
    bool drawn;
  };
  constexpr std::array<float, 3> red{0.8f, 0, 0};
  constexpr std::array<float, 3> green{0, 0.8f, 0};
  constexpr std::array<float, 3> blue{0, 0, 0.8f};
  constexpr std::array<float, 3> yellow{0.8f, 0.8f, 0};
  const Case cases[] = {
      {"inherit_and_specialize.usda", "/World/cubeScene/source", red, true},
      {"inherit_and_specialize.usda", "/World/cubeScene/specializes", yellow, true},
      {"inherit_and_specialize.usda", "/World/cubeScene/inherits", yellow, true},
      {"inherit_and_specialize.usda", "/World/cubeSceneReferenced/source", green, true},
      {"inherit_and_specialize.usda", "/World/cubeSceneReferenced/specializes", yellow, true},
      {"inherit_and_specialize.usda", "/World/cubeSceneReferenced/inherits", green, true},
      {"class_inherit.usda", "/World/cubeWithoutSetColor", green, true},
      {"class_inherit.usda", "/World/cubeWithSetColor", red, true},
      {"over.usda", "/World/Cube", blue, true},
      {"over.usda", "/World/definedCube", std::nullopt, true},
      {"over.usda", "/World/undefinedCube", std::nullopt, false},
      {"active.usda", "/World/CubeInactive", red, false},
      {"active.usda", "/World/CubeActive", green, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.prim);
    const Stage stage = compose(kCompositionAssets / c.file);
    const StagePrim* found = prim(stage, c.prim);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->active && found->specifier == Specifier::Def, c.drawn);
    const Value* value = found->value("primvars:displayColor");
    const auto* colours = value != nullptr ? value->getIf<std::vector<Vec3f>>() : nullptr;
    ASSERT_EQ(colours != nullptr, c.colour.has_value());
    if (colours != nullptr) {
      ASSERT_EQ(colours->size(), 1u);
      EXPECT_EQ(colours->front().values, *c.colour);
    }
  }
}

}  // namespace
}  // namespace orvanel::import::usd
