// The one dispatch by format: which reader a file reaches is decided by the format given, never
// again by the file's name, and every reader's result comes back in the same shape.
#include "import/model_scene_loading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "import/common/scene_file_load_result.h"
#include "import/common/scene_load_error.h"
#include "import/obj/obj_material_library_error.h"
#include "import/usd/usd_reader.h"
#include "platform/image/png_codec.h"
#include "platform/image/rgba_image.h"
#include "platform/scene/node.h"
#include "platform/scene/parametric_shapes.h"
#include "support/obj_box_writer.h"
#include "support/scn_archive_writer.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import {
namespace {

TEST(ModelSceneLoadingTest, AnObjFileIsReadAsObjWhateverItsName) {
  // The same bytes under every name: the material-library normaliser runs before Assimp and
  // refuses the library that climbs out of the model's folder, also for a file named only
  // ".obj" (which has no extension to a path library) and for a name that is not an OBJ one.
  testing::TemporaryTestDirectory directory;
  const std::string bytes =
      testing::objBoxes({{"Box", {0, 0, 0}, {1, 1, 1}, ""}}, "../outside.mtl");
  directory.writeFile("outside.mtl", "newmtl m\nKd 1 0 0\n");
  for (const char* name : {"a.obj", ".obj", "A.OBJ", "model.data"}) {
    SCOPED_TRACE(name);
    const auto file = directory.writeFile(std::string("model/") + name, bytes);
    try {
      loadModelScene(file, ModelFormat::obj, {});
      ADD_FAILURE() << "loaded";
    } catch (const import::obj::ObjMaterialLibraryError& error) {
      EXPECT_EQ(error.kind(),
                orvanel::import::obj::ObjMaterialLibraryError::Kind::resourceEscapesAllowedRoots);
    }
  }
}

TEST(ModelSceneLoadingTest, SceneArchivesAndUsdFilesReachTheirOwnReaders) {
  testing::TemporaryTestDirectory directory;
  const auto file = directory.writeFile("scene.bin", "x");
  for (const ModelFormat format : {ModelFormat::scn, ModelFormat::usd, ModelFormat::usda,
                                   ModelFormat::usdc, ModelFormat::usdz}) {
    SCOPED_TRACE(rawValue(format));
    try {
      loadModelScene(file, format, {});
      ADD_FAILURE() << "loaded";
    } catch (const SceneLoadError& error) {
      ADD_FAILURE() << "refused without a reader: " << error.description();
    } catch (const Error& error) {
      // The reader's own sentence names the file it could not read.
      EXPECT_NE(error.description().find("scene.bin"), std::string::npos) << error.description();
    }
  }
}

TEST(ModelSceneLoadingTest, StagesAndArchivesThatDrawNothingSaySo) {
  testing::TemporaryTestDirectory directory;
  testing::KeyedArchiveWriter archive(testing::KeyedArchiveWriter::Form::keyedArchiver);
  testing::writeBytes(directory.path() / "empty.scn", testing::archiveScene(archive, {}));
  struct Case {
    std::string file;
    ModelFormat format;
    const char* warning;  // null: none
  };
  const Case cases[] = {
      {directory.writeFile("scope.usda", "#usda 1.0\ndef Scope \"World\" {}\n").string(),
       ModelFormat::usda, "The stage holds no geometry that is drawn: the picture is empty."},
      {directory
           .writeFile("hidden.usda",
                      "#usda 1.0\ndef Cube \"Box\"\n{\n"
                      "    token visibility = \"invisible\"\n}\n")
           .string(),
       ModelFormat::usda, "The stage holds no geometry that is drawn: the picture is empty."},
      {directory.writeFile("cube.usda", "#usda 1.0\ndef Cube \"Box\" {}\n").string(),
       ModelFormat::usda, nullptr},
      {(directory.path() / "empty.scn").string(), ModelFormat::scn,
       "The scene holds no geometry that is drawn: the picture is empty."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ModelSceneLoadResult result = loadModelScene(c.file, c.format, {});
    if (c.warning == nullptr) {
      EXPECT_TRUE(result.diagnostics.empty());
      continue;
    }
    ASSERT_EQ(result.diagnostics.size(), 1u);
    EXPECT_EQ(result.diagnostics[0].code,
              c.format == ModelFormat::scn ? "scn.nothing-drawn" : "usd.nothing-drawn");
    EXPECT_EQ(result.diagnostics[0].message, c.warning);
  }
}

TEST(ModelSceneLoadingTest, SceneFileLoadsBecomeTheCommonShape) {
  const auto zUpScene = [] {
    auto scene = sg::Scene::make();
    scene->rootNode()->addChild(sg::Node::make(sg::makeBox(1, 1, 1, 0)));
    scene->setUpAxis(glm::dvec3(0, 0, 1));
    return scene;
  };
  const import::TextureNotice notice{"tex/red.png", "the file does not exist"};
  const auto loadOf = [&](std::vector<import::TextureNotice> textureNotices,
                          std::vector<import::UnavailableFileNotice> unavailableLayers = {},
                          std::vector<import::LoadWarning> warnings = {}) {
    orvanel::import::SceneFileLoad load;
    load.scene = zUpScene();
    load.textureNotices = std::move(textureNotices);
    load.warnings = std::move(warnings);
    load.unavailableLayers = std::move(unavailableLayers);
    return load;
  };

  // Texture notices and then content warnings become warnings in order; the scene is passed on
  // untouched.
  const import::LoadWarning unread{"usd.prim-unsupported", "TetMesh prims are not drawn."};
  const ModelSceneLoadResult plain =
      sceneFileLoadResult(loadOf({notice, notice}, {}, {unread}), ModelFormat::stl);
  ASSERT_EQ(plain.diagnostics.size(), 3u);
  EXPECT_EQ(plain.diagnostics[0].code, "scene.texture-unavailable");
  EXPECT_EQ(plain.diagnostics[0].severity, ModelDiagnosticSeverity::warning);
  EXPECT_EQ(plain.diagnostics[0].format, ModelFormat::stl);
  EXPECT_EQ(plain.diagnostics[0].message,
            "The texture tex/red.png could not be used: the file does not exist");
  EXPECT_EQ(plain.diagnostics[0].resourcePath, "tex/red.png");
  EXPECT_EQ(plain.diagnostics[2],
            ModelLoadDiagnostic(ModelDiagnosticSeverity::warning, unread.code, ModelFormat::stl,
                                unread.message, std::nullopt));
  EXPECT_FALSE(plain.statistics);
  EXPECT_EQ(plain.scene->rootNode()->children()[0]->name(), std::nullopt);

  // The USD road turns a +Z-up stage upright after its reader.
  const ModelSceneLoadResult usd =
      orvanel::import::usd::usdSceneLoadResult(loadOf({notice}), ModelFormat::usda);
  ASSERT_EQ(usd.diagnostics.size(), 1u);
  EXPECT_EQ(usd.diagnostics[0].format, ModelFormat::usda);
  ASSERT_EQ(usd.scene->rootNode()->children().size(), 1u);
  EXPECT_EQ(usd.scene->rootNode()->children()[0]->name(), "__OrvanelAxisNormalization");

  // Layers left out become warnings that name the layer asking for them and the path as
  // written; one that was not found says where its folder can be given.
  const ModelSceneLoadResult layers = import::usd::usdSceneLoadResult(
      loadOf({}, {{"sub/scene.usda", "../kit/parts.usda", ""},
                  {"scene.usda", "broken.usda",
                   "it is neither USDA text, a USDC file nor a USDZ package"}}),
      ModelFormat::usda);
  ASSERT_EQ(layers.diagnostics.size(), 2u);
  for (const ModelLoadDiagnostic& diagnostic : layers.diagnostics) {
    EXPECT_EQ(diagnostic.code, "usd.layer-unavailable");
    EXPECT_EQ(diagnostic.severity, ModelDiagnosticSeverity::warning);
  }
  EXPECT_EQ(layers.diagnostics[0].message,
            "The layer ../kit/parts.usda that sub/scene.usda names was not found in the model's "
            "folder or the asset directories and was left out; the folder that holds it can be "
            "given with --asset-dir.");
  EXPECT_EQ(layers.diagnostics[0].resourcePath, "../kit/parts.usda");
  EXPECT_EQ(layers.diagnostics[1].message,
            "The layer broken.usda that scene.usda names could not be read (it is neither USDA "
            "text, a USDC file nor a USDZ package); it was left out.");
}

TEST(ModelSceneLoadingTest, ObjTexturesThatCannotBeUsedAreNamedInWarnings) {
  // Two drawn materials: one names textures that are nowhere (one written with Windows
  // separators), the other one that is no image. A material no face uses names a missing
  // texture too, and a found texture replaces a missing one of the same map: neither warns.
  testing::TemporaryTestDirectory directory;
  directory.writeFile("model/broken.png", "not an image");
  directory.writeFile("model/found.png", "not looked at: the material is not drawn");
  directory.writeFile("model/box.mtl",
                      "newmtl Missing\n"
                      "map_Kd .\\textures\\missing.png\n"
                      "map_Ks gone.png\n"
                      "map_Ka ambient.png\n"  // a map the scene never draws
                      "newmtl Broken\n"
                      "map_Kd nowhere.png\n"
                      "map_Kd broken.png\n"
                      "newmtl Unused\n"
                      "map_Kd unused.png\n");
  const auto file = directory.writeFile("model/box.obj",
                                        testing::objBoxes({{"A", {0, 0, 0}, {1, 1, 1}, "Missing"},
                                                           {"B", {2, 0, 0}, {3, 1, 1}, "Broken"}},
                                                          "box.mtl"));
  const ModelSceneLoadResult result = loadModelScene(file, ModelFormat::obj, {});
  std::vector<std::string> named;
  for (const ModelLoadDiagnostic& diagnostic : result.diagnostics) {
    EXPECT_EQ(diagnostic.code, "scene.texture-unavailable");
    EXPECT_EQ(diagnostic.severity, ModelDiagnosticSeverity::warning);
    ASSERT_TRUE(diagnostic.resourcePath);
    EXPECT_EQ(
        diagnostic.message.find("The texture " + *diagnostic.resourcePath + " could not be used: "),
        0u);
    named.push_back(*diagnostic.resourcePath);
  }
  std::sort(named.begin(), named.end());
  EXPECT_EQ(named,
            (std::vector<std::string>{".\\textures\\missing.png", "broken.png", "gone.png"}));
  for (const ModelLoadDiagnostic& diagnostic : result.diagnostics) {
    if (diagnostic.resourcePath == "gone.png") {
      // Says where to put it.
      EXPECT_NE(diagnostic.message.find("--asset-dir"), std::string::npos) << diagnostic.message;
    }
  }
}

// The reader's warnings come first, the warnings of the texture decoding that follows it last,
// whatever order the materials name the images in.
TEST(ModelSceneLoadingTest, TheReadersWarningsComeBeforeThoseOfTheTextures) {
  testing::TemporaryTestDirectory directory;
  // A PNG whose header reads (so the reader takes it) and whose pixels are cut off.
  std::vector<std::uint8_t> png = image::encodePng(image::RgbaImage(16, 16));
  png.resize(png.size() - 20);
  directory.writeFile("model/cut.png", std::string(png.begin(), png.end()));
  directory.writeFile("model/box.mtl",
                      "newmtl Cut\nmap_Kd cut.png\nnewmtl Missing\nmap_Kd gone.png\n");
  const auto file = directory.writeFile(
      "model/box.obj",
      testing::objBoxes(
          {{"A", {0, 0, 0}, {1, 1, 1}, "Cut"}, {"B", {2, 0, 0}, {3, 1, 1}, "Missing"}}, "box.mtl"));
  const ModelSceneLoadResult result = loadModelScene(file, ModelFormat::obj, {});
  std::vector<std::string> named;
  for (const ModelLoadDiagnostic& diagnostic : result.diagnostics) {
    named.push_back(diagnostic.resourcePath.value_or(""));
  }
  EXPECT_EQ(named, (std::vector<std::string>{"gone.png", "cut.png"}));
}

}  // namespace
}  // namespace orvanel::import
