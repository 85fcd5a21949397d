// The OBJ road as a whole: a material library the model names that is in none of the folders
// searched is drawn without, and never silently: one warning per library, naming it as the file
// writes it and how to pass the folder that holds it.
#include "import/obj/obj_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/scene/geometry.h"
#include "platform/scene/scene.h"
#include "support/executable_run.h"
#include "support/obj_box_writer.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import::obj {
namespace {

namespace fs = std::filesystem;

const std::string kUnavailable = "scene.material-library-unavailable";

std::string missingMessage(const std::string& library) {
  return "The material library " + library +
         " could not be used: No file of that name is in the model's folder or an asset "
         "directory (--asset-dir).";
}

// The OBJ road's load of the model at `path`, and the one geometry it draws.
struct Loaded {
  ModelSceneLoadResult result;
  std::shared_ptr<sg::Geometry> geometry;
};

Loaded readModelAt(const fs::path& path) {
  ModelLoadRequest request;
  request.modelPath = path;
  request.format = ModelFormat::obj;
  Loaded loaded{import::obj::readObj(request), nullptr};
  loaded.result.scene->rootNode()->enumerateChildNodes([&](sg::Node& node, bool&) {
    if (node.geometry() && !loaded.geometry) {
      loaded.geometry = node.geometry();
    }
  });
  return loaded;
}

// A box in material "red", after the given mtllib lines.
std::string boxNaming(const std::string& libraryLines) {
  return libraryLines + testing::objBoxes({{"box", {-1, -1, -1}, {1, 1, 1}, "red"}});
}

TEST(ObjModelLoaderTest, EachMaterialLibraryFoundNowhereIsOneWarningNamingIt) {
  const testing::TemporaryTestDirectory folder;
  folder.writeFile("model/beside.mtl", "newmtl red\nKd 1 0 0\n");
  folder.writeFile("shared/sub/x.mtl", "newmtl red\nKd 1 0 0\n");
  const fs::path model =
      folder.writeFile("model/model.obj", boxNaming("mtllib sub/x.mtl beside.mtl\nmtllib gone.mtl\n"
                                                    "mtllib sub/x.mtl\n"));
  struct Case {
    const char* name;
    std::vector<fs::path> assetDirectories;
    std::vector<std::string> missing;
  };
  const Case cases[] = {
      {"without asset directories", {}, {"sub/x.mtl", "gone.mtl"}},
      {"with the folder that holds one", {folder.path() / "shared"}, {"gone.mtl"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelLoadRequest request;
    request.modelPath = model;
    request.format = ModelFormat::obj;
    request.assetDirectories = c.assetDirectories;
    const ModelSceneLoadResult result = import::obj::readObj(request);
    ASSERT_EQ(result.diagnostics.size(), c.missing.size());
    for (std::size_t i = 0; i < c.missing.size(); ++i) {
      EXPECT_EQ(result.diagnostics[i],
                ModelLoadDiagnostic(ModelDiagnosticSeverity::warning, kUnavailable,
                                    ModelFormat::obj, missingMessage(c.missing[i]), c.missing[i]));
    }
  }
}

// A library names materials by their words, one space apart; the model's material switches are
// read the same way, so that a name with a run of blanks (or a tab) finds its definition on our
// reader's road and on the general importer's.
TEST(ObjModelLoaderTest, AMaterialNameWithARunOfBlanksFindsItsDefinition) {
  const testing::TemporaryTestDirectory folder;
  folder.writeFile("red.mtl", "newmtl Red   Metal\nKd 1 0 0\nKe 0.5 0 0\n");
  const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\n";
  struct Case {
    const char* name;
    std::string text;
    const char* sceneName;
  };
  const Case cases[] = {
      {"our reader", "mtllib red.mtl\n" + triangle + "usemtl Red   Metal\nf 1//1 2//1 3//1\n",
       "Red   Metal"},
      {"a tab between the words", "mtllib red.mtl\n" + triangle + "usemtl Red\tMetal\nf 1 2 3\n",
       "Red\tMetal"},
      {"the general importer",
       "mtllib red.mtl\n" + triangle + "usemtl Red   Metal\nf 1//1 2//1 3//1\nl 1 2\n",
       "Red   Metal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Loaded loaded = readModelAt(folder.writeFile("model.obj", c.text));
    ASSERT_TRUE(loaded.geometry);
    const std::shared_ptr<sg::Material> material = loaded.geometry->materials().at(0);
    EXPECT_EQ(material->name, c.sceneName);
    EXPECT_EQ(material->diffuse.contents, sg::MaterialContents(sg::Color{{1, 0, 0, 1}}));
    EXPECT_EQ(material->emission.contents, sg::MaterialContents(sg::Color{{0.5, 0, 0, 1}}));
    EXPECT_EQ(material->lightingModel, sg::LightingModel::physicallyBased);
  }
}

// Colours on some vertices only: our reader draws each vertex in its own colour (white where it
// has none) without a word; a file that needs the general importer (which would give the colours
// to other vertices) is drawn without its vertex colours, and says so.
TEST(ObjModelLoaderTest, ColoursOnSomeVerticesOnlyAreNeverGivenToOtherVertices) {
  const testing::TemporaryTestDirectory folder;
  const std::string vertices = "v 0 0 0\nv 1 0 0 1 0 0\nv 0 1 0\nvn 0 0 1\n";
  struct Case {
    const char* name;
    std::string text;
    bool colored;
  };
  const Case cases[] = {
      {"our reader", vertices + "f 1//1 2//1 3//1\n", true},
      {"the general importer", vertices + "f 1//1 2//1 3//1\nl 1 2\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Loaded loaded = readModelAt(folder.writeFile("model.obj", c.text));
    ASSERT_TRUE(loaded.geometry);
    EXPECT_EQ(loaded.geometry->firstSource(sg::GeometrySemantic::color) != nullptr, c.colored);
    const std::vector<ModelLoadDiagnostic> expected =
        c.colored
            ? std::vector<ModelLoadDiagnostic>{}
            : std::vector<ModelLoadDiagnostic>{ModelLoadDiagnostic(
                  ModelDiagnosticSeverity::warning, "obj.vertex-colors-left-out", ModelFormat::obj,
                  "The vertex colours of model.obj were left out: only some of its vertices "
                  "have one, and the importer this file needs would give them to other "
                  "vertices.",
                  std::nullopt)};
    EXPECT_EQ(loaded.result.diagnostics, expected);
  }
}

// Staging copies the material libraries beside the model and in its known asset folders, not
// those of other subfolders: the user reads why the box is grey, and the asset directory that
// stages the library takes the warning away.
TEST(ObjModelLoaderTest, TheExecutableWarnsOfALibraryThatWasNotStaged) {
  const testing::TemporaryTestDirectory folder;
  folder.writeFile("model/sub/x.mtl", "newmtl red\nKd 1 0 0\n");
  const fs::path model = folder.writeFile("model/model.obj", boxNaming("mtllib sub/x.mtl\n"));
  const std::string warning =
      "orvanel-render: warning [" + kUnavailable + "]: " + missingMessage("sub/x.mtl") + "\n";
  testing::ExecutableRunOptions options;
  options.environment = {{"TMPDIR", folder.makeFolder("tmp").string()}};
  options.timeout = std::chrono::seconds(120);
  const std::vector<std::string> render = {
      model.string(), "--output", (folder.path() / "box.png").string(), "--width", "64",
      "--height",     "64"};
  const testing::ExecutableRun plain = testing::runExecutable(ORVANEL_EXECUTABLE, render, options);
  ASSERT_EQ(plain.exitStatus, 0) << plain.standardError;
  EXPECT_EQ(plain.standardError, warning);

  std::vector<std::string> withAssetDirectory = render;
  withAssetDirectory.insert(withAssetDirectory.end(),
                            {"--asset-dir", (folder.path() / "model").string()});
  const testing::ExecutableRun staged =
      testing::runExecutable(ORVANEL_EXECUTABLE, withAssetDirectory, options);
  ASSERT_EQ(staged.exitStatus, 0) << staged.standardError;
  EXPECT_EQ(staged.standardError.find(kUnavailable), std::string::npos) << staged.standardError;
}

}  // namespace
}  // namespace orvanel::import::obj
