/*
 * Runs the model import service on folders built in a temporary directory and checks what it
 * stages under the import root: which files and folders each format's road copies, which it skips
 * silently, which it skips with a warning, and which end the import with an error. Tests also
 * cover private permissions on staged entries, the record of where each staged file came from, the
 * order of the reported asset directories, the 32-level depth cut, and sparse, oversized, linked
 * and FIFO inputs. The fixture gives each test a fresh temporary directory and service, so staging
 * never carries over between tests.
 */
#include "import/model_import_service.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <string>

#include "import/common/model_import_error.h"
#include "platform/fs/file_error.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import {
namespace {

namespace stdfs = std::filesystem;
using testing::TemporaryTestDirectory;

// Every entry below `root` as a relative path, folders with a trailing "/".
std::set<std::string> stagedTree(const stdfs::path& root) {
  std::set<std::string> tree;
  for (const auto& entry : stdfs::recursive_directory_iterator(root)) {
    std::string relative = entry.path().lexically_relative(root).string();
    // A link to a folder also answers is_directory through the link; leaving links out keeps such
    // an entry without a trailing slash, and the iterator does not descend into it.
    if (entry.is_directory() && !entry.is_symlink()) {
      relative += "/";
    }
    tree.insert(relative);
  }
  return tree;
}

std::vector<std::string> relativeTo(const stdfs::path& root,
                                    const std::vector<stdfs::path>& paths) {
  std::vector<std::string> relative;
  for (const auto& path : paths) {
    // The import root becomes "." so expected asset directories read as short relative names.
    relative.push_back(path == root ? "." : path.lexically_relative(root).string());
  }
  return relative;
}

class ModelImportServiceTest : public ::testing::Test {
 protected:
  ImportedModel import(const stdfs::path& model, const std::vector<stdfs::path>& extra = {}) {
    // The selection holds only the model, the root is the fixed run folder, and the last argument
    // is always true.
    return service.importModel({model}, root(), extra, true);
  }
  // Lies under the test folder but outside src, where most tests put the model, so walks of the
  // model's folder do not reach it.
  stdfs::path root() const { return dir.path() / "tmp" / "Orvanel3DRender" / "RUN"; }

  TemporaryTestDirectory dir;
  ModelImportService service;
};

TEST_F(ModelImportServiceTest, ObjRoadStagesTexturesMaterialLibrariesAndKnownFolders) {
  const auto model = dir.writeFile("src/model.obj", "v 0 0 0\n");
  dir.writeFile("src/a.mtl");
  dir.writeFile("src/Diffuse.PNG");
  dir.writeFile("src/notes.txt");
  dir.writeFile("src/.hidden.png");
  dir.writeFile("src/.cache/x.png");
  dir.writeFile("src/textures/t.png");
  dir.writeFile("src/textures/.h.png");
  dir.writeFile("src/textures/readme.txt");
  dir.writeFile("src/textures/sub/s.jpg");
  dir.makeFolder("src/materials");
  // Three links: one to an image inside textures, one to the textures folder under a name
  // differing only by case, and one to an image beside the model; none of them is staged.
  stdfs::create_symlink(dir.path() / "src/Diffuse.PNG", dir.path() / "src/textures/link.png");
  stdfs::create_symlink(dir.path() / "src/textures", dir.path() / "src/Textures");
  stdfs::create_symlink(dir.path() / "src/Diffuse.PNG", dir.path() / "src/linked.png");

  const ImportedModel imported = import(model);

  // Kept: the upper-case PNG, the material library, and the textures and materials folders whole
  // (materials even though empty, sub followed down). Dropped: notes.txt, dot-named files and
  // folders at any level, readme.txt inside textures, and every link.
  EXPECT_EQ(stagedTree(root()),
            (std::set<std::string>{"Diffuse.PNG", "a.mtl", "materials/", "model.obj", "textures/",
                                   "textures/sub/", "textures/sub/s.jpg", "textures/t.png"}));
  EXPECT_EQ(imported.modelPath, root() / "model.obj");
  EXPECT_EQ(imported.format, ModelFormat::obj);
  EXPECT_EQ(imported.importRoot, root());
  // The root comes first, then each staged folder, the empty materials one included.
  EXPECT_EQ(relativeTo(root(), imported.assetDirectories),
            (std::vector<std::string>{".", "materials", "textures", "textures/sub"}));
  EXPECT_TRUE(imported.diagnostics.empty());
  EXPECT_FALSE(imported.modelSHA256.has_value());
  EXPECT_FALSE(imported.articulationReportPath.has_value());
}

TEST_F(ModelImportServiceTest, StagedFilesArePrivate) {
  const auto model = dir.writeFile("src/model.obj");
  dir.writeFile("src/textures/t.png");
  ::chmod(model.c_str(), 0644);
  import(model);
  struct stat status {};
  ASSERT_EQ(::stat((root() / "model.obj").c_str(), &status), 0);
  // The source was made 0644, yet the copy is exactly owner read and write, so the mode comes from
  // staging and not from the source.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((root() / "textures").c_str(), &status), 0);
  // Folders, the root included, keep no group or other bits; their owner bits are not pinned.
  EXPECT_EQ(status.st_mode & 0077, 0u);
  ASSERT_EQ(::stat(root().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0077, 0u);
}

TEST_F(ModelImportServiceTest, FbxAndGlbRoadsLeaveMaterialLibrariesAndTakeTheTextureFolder) {
  const auto model = dir.writeFile("src/Car.FBX");
  dir.writeFile("src/a.mtl");
  dir.writeFile("src/t.png");
  dir.writeFile("src/Car.fbm/wheel.tga");
  dir.writeFile("src/Car.fbm/wheel.txt");
  const ImportedModel imported = import(model);
  // The material library stays behind; the loose image and the folder named by the model's stem
  // plus .fbm are taken whatever the case of the model's extension, and inside that folder only
  // the image is.
  EXPECT_EQ(stagedTree(root()),
            (std::set<std::string>{"Car.FBX", "Car.fbm/", "Car.fbm/wheel.tga", "t.png"}));
  EXPECT_EQ(imported.format, ModelFormat::fbx);
}

TEST_F(ModelImportServiceTest, FbxTextureFolderThatIsALinkBecomesAWarning) {
  const auto model = dir.writeFile("src/robot.fbx");
  dir.writeFile("elsewhere/skin.png");
  stdfs::create_symlink(dir.path() / "elsewhere", dir.path() / "src/robot.fbm");
  const ImportedModel imported = import(model);
  // The linked .fbm folder does not end the import: it becomes one warning naming the link, and
  // nothing behind it is staged.
  ASSERT_EQ(imported.diagnostics.size(), 1u);
  EXPECT_EQ(imported.diagnostics[0].code, "resource.copy-failed");
  EXPECT_EQ(imported.diagnostics[0].severity, ModelDiagnosticSeverity::warning);
  EXPECT_EQ(imported.diagnostics[0].message, "A resource file could not be imported.");
  EXPECT_EQ(imported.diagnostics[0].resourcePath, (dir.path() / "src/robot.fbm").string());
  EXPECT_EQ(stagedTree(root()), (std::set<std::string>{"robot.fbx"}));
}

TEST_F(ModelImportServiceTest, UsdzTakesTheTopLevelRoad) {
  const auto model = dir.writeFile("src/scene.usdz");
  dir.writeFile("src/other.usda");
  dir.writeFile("src/albedo.png");
  import(model);
  // A .usdz model takes the image beside it, but the sibling USD layer is not copied.
  EXPECT_EQ(stagedTree(root()), (std::set<std::string>{"albedo.png", "scene.usdz"}));
}

TEST_F(ModelImportServiceTest, UsdRoadCopiesResourceTreesAndReportsLinksOnce) {
  const auto model = dir.writeFile("src/scene.usda");
  dir.writeFile("src/sub/dir/m.usda");
  dir.writeFile("src/sub/dir/t.png");
  dir.writeFile("src/sub/notes.txt");
  dir.writeFile("src/.hidden/h.usda");
  dir.writeFile("outside/x.usda");
  stdfs::create_symlink(dir.path() / "outside", dir.path() / "src/linked");
  const auto extra = dir.writeFile("extra/shared/s.mdl").parent_path().parent_path();

  const ImportedModel imported = import(model, {extra});

  // The sub tree arrives with its layer and image but without notes.txt; the dot-named and linked
  // folders are left out, and the extra directory's contents land at the root, so its shared
  // folder appears as shared/ and not extra/shared/.
  EXPECT_EQ(stagedTree(root()),
            (std::set<std::string>{"scene.usda", "shared/", "shared/s.mdl", "sub/", "sub/dir/",
                                   "sub/dir/m.usda", "sub/dir/t.png"}));
  // Exactly one warning for the link, carrying the model's format and the link's path as given.
  ASSERT_EQ(imported.diagnostics.size(), 1u);
  EXPECT_EQ(imported.diagnostics[0].code, "resource.symlink-skipped");
  EXPECT_EQ(imported.diagnostics[0].format, ModelFormat::usda);
  EXPECT_EQ(imported.diagnostics[0].message, "Symbolic link was not imported.");
  EXPECT_EQ(imported.diagnostics[0].resourcePath, (dir.path() / "src/linked").string());
}

TEST_F(ModelImportServiceTest, StagingRecordsWhereEachStagedFileCameFrom) {
  // A kit root given as asset directory lands on the model's own tree: its copies win at the
  // paths both hold, except for the model itself, which is staged again.
  const auto model = dir.writeFile("kit/assets/scene.usda", "the model");
  dir.writeFile("kit/assets/look.usda");
  dir.writeFile("kit/assets/parts/wheel.usda");
  dir.writeFile("kit/scene.usda", "a kit file of the model's name");
  dir.writeFile("kit/parts/wheel.usda");
  const stdfs::path kit = dir.path() / "kit";

  // The asset directory is given as kit/. and accepted, whereas a bare "." is refused as unsafe in
  // a later test.
  const ImportedModel imported = import(model, {kit / "."});

  ASSERT_NE(imported.staging, nullptr);
  const fs::StagingRecord& record = *imported.staging;
  EXPECT_EQ(record.importRoot(), root());
  std::ifstream staged(root() / "scene.usda");
  // The kit holds its own scene.usda, yet the staged file has the model's bytes, because the model
  // is staged again after the kit is copied.
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(staged)), {}), "the model");
  // look.usda comes from the model's folder, parts/wheel.usda from the kit (its copy replaced the
  // one from kit/assets/parts), and the kit's assets folder also arrives whole under assets/.
  const std::pair<const char*, stdfs::path> sources[] = {
      {"scene.usda", model},
      {"look.usda", kit / "assets/look.usda"},
      {"parts/wheel.usda", kit / "parts/wheel.usda"},
      {"assets/parts/wheel.usda", kit / "assets/parts/wheel.usda"},
  };
  for (const auto& [stagedPath, source] : sources) {
    EXPECT_EQ(record.sourceOf(stagedPath), source) << stagedPath;
  }
  EXPECT_EQ(record.stagedCopyOf(kit / "assets/parts/wheel.usda"),
            stdfs::path("assets/parts/wheel.usda"));
  // The kit's own scene.usda has no staged copy left, since the model replaced it at that path.
  EXPECT_EQ(record.stagedCopyOf(kit / "scene.usda"), std::nullopt);
}

TEST_F(ModelImportServiceTest, SearchFolderThatContainsTheImportRootIsNotCopiedIntoItself) {
  // The import root lies below the model's folder and below the extra asset directory.
  const auto model = dir.writeFile("scene.usda");
  dir.writeFile("sub/m.usda");
  const ImportedModel imported = import(model, {dir.path()});
  // The model's folder and the asset directory both contain the import root, yet the staged tree
  // holds only the model and sub: the tmp folder leading to the root is not copied at all.
  EXPECT_EQ(stagedTree(root()), (std::set<std::string>{"scene.usda", "sub/", "sub/m.usda"}));

  TemporaryTestDirectory other;
  const auto obj = other.writeFile("model.obj");
  other.writeFile("t.png");
  const stdfs::path nestedRoot = other.path() / "Orvanel3DRender" / "RUN";
  ModelImportService().importModel({obj}, nestedRoot, {other.path()}, true);
  const std::string name = other.path().filename().string();
  // On the OBJ road the asset directory is staged under its last component: its image comes
  // through, and the folder on the way to the nested root appears empty, so the root is not copied
  // into itself. The loose t.png is also taken at the top level.
  EXPECT_EQ(stagedTree(nestedRoot),
            (std::set<std::string>{"model.obj", "t.png", name + "/", name + "/t.png",
                                   name + "/Orvanel3DRender/"}));
}

TEST_F(ModelImportServiceTest, AdditionalAssetDirectoriesAreStagedByLastComponent) {
  const auto model = dir.writeFile("src/model.glb");
  dir.writeFile("data/shared-textures/a.png");
  dir.writeFile("data/shared-textures/deep/b.png");
  dir.writeFile("more/shared-textures/c.png");
  const ImportedModel imported =
      import(model, {dir.path() / "data/shared-textures/", dir.path() / "more/shared-textures",
                     dir.path() / "missing"});
  // A trailing slash still yields the last component shared-textures, the two directories of that
  // name merge into one staged folder, and the missing directory does not stop the import.
  EXPECT_EQ(stagedTree(root()),
            (std::set<std::string>{"model.glb", "shared-textures/", "shared-textures/a.png",
                                   "shared-textures/c.png", "shared-textures/deep/",
                                   "shared-textures/deep/b.png"}));
}

TEST_F(ModelImportServiceTest, LinksAndUnsafeNamesThatEndTheImport) {
  const auto model = dir.writeFile("src/model.obj");
  dir.writeFile("real/t.png");
  stdfs::create_symlink(dir.path() / "real", dir.path() / "linked-assets");
  stdfs::create_symlink(model, dir.path() / "src/link.obj");

  struct Case {
    const char* name;
    std::vector<stdfs::path> selection;
    std::vector<stdfs::path> extra;
    ModelImportError::Kind kind;
  };
  // A linked model or linked asset directory is refused as a link; "..", "/" and "." given as
  // asset directories are refused as unsafe; a selection naming a JSON file that does not exist,
  // or an empty one, fails as a missing model.
  const Case cases[] = {
      {"linked model",
       {dir.path() / "src/link.obj"},
       {},
       ModelImportError::Kind::symbolicLinkNotAllowed},
      {"linked asset directory",
       {model},
       {dir.path() / "linked-assets"},
       ModelImportError::Kind::symbolicLinkNotAllowed},
      {"asset directory ..",
       {model},
       {stdfs::path("..")},
       ModelImportError::Kind::unsafeResourcePath},
      {"asset directory /",
       {model},
       {stdfs::path("/")},
       ModelImportError::Kind::unsafeResourcePath},
      {"asset directory .",
       {model},
       {stdfs::path(".")},
       ModelImportError::Kind::unsafeResourcePath},
      {"no model", {dir.path() / "src/notes.json"}, {}, ModelImportError::Kind::missingModelFile},
      {"empty selection", {}, {}, ModelImportError::Kind::missingModelFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      service.importModel(c.selection, root(), c.extra, true);
      ADD_FAILURE() << "the import succeeded";
    } catch (const ModelImportError& error) {
      // The description is printed on a mismatch so the reason behind an unexpected kind shows in
      // the test output.
      EXPECT_EQ(error.kind(), c.kind) << error.description();
    }
  }
}

TEST_F(ModelImportServiceTest, SelectionSkipsJsonFilesAndFoldersAndCopiesTheRest) {
  const auto report = dir.writeFile("src/robot.articulation.json", "{}");
  const auto notes = dir.writeFile("src/notes.txt");
  const auto model = dir.writeFile("src/robot.glb");
  const ImportedModel imported =
      service.importModel({report, notes, dir.path() / "src/", model}, root(), {}, true);
  EXPECT_EQ(imported.modelPath, root() / "robot.glb");
  EXPECT_EQ(stagedTree(root()), (std::set<std::string>{"notes.txt", "robot.glb"}));
}

TEST_F(ModelImportServiceTest, AssetDirectoriesFollowNaturalPreOrder) {
  const auto model = dir.writeFile("src/model.obj");
  dir.writeFile("extra/Textures/sub/a.png");
  dir.writeFile("extra/textures2/a.png");
  dir.writeFile("extra/textures10/a.png");
  dir.writeFile("extra/materials/a.png");
  const ImportedModel imported =
      import(model, {dir.path() / "extra/Textures", dir.path() / "extra/textures2",
                     dir.path() / "extra/textures10", dir.path() / "extra/materials"});
  // Root first; names compare without regard to case and with digit runs by value, so textures2
  // precedes textures10, and each folder is followed at once by its subfolders.
  EXPECT_EQ(relativeTo(root(), imported.assetDirectories),
            (std::vector<std::string>{".", "materials", "Textures", "Textures/sub", "textures2",
                                      "textures10"}));
}

TEST_F(ModelImportServiceTest, CopyingOntoAStagedFileReplacesIt) {
  const auto model = dir.writeFile("src/model.obj", "first");
  import(model);
  dir.writeFile("src/model.obj", "second");
  import(model);
  // The second import into the same root must replace the staged copy, neither failing on nor
  // keeping the existing file.
  std::ifstream staged(root() / "model.obj");
  std::string contents((std::istreambuf_iterator<char>(staged)), {});
  EXPECT_EQ(contents, "second");
}

std::string contentsOf(const stdfs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Folders are staged at most 32 levels below the folder a walk starts from; one warning names
// the walk that was cut, and every file above the cut arrives whole.
TEST_F(ModelImportServiceTest, DeepFoldersAreCutAtTheDepthLimitWithOneWarning) {
  struct Case {
    const char* model;
    const char* tree;
    const char* walkRoot;  // relative to the test folder
    int deepestStaged;     // of the levels below `tree`
  };
  // The OBJ case walks src/textures, so levels 0 to 32 are staged; the USD case walks src, where
  // tree is already one level down, so within tree only 0 to 31 survive, again 32 levels below the
  // walk root.
  const Case cases[] = {
      {"src/model.obj", "textures", "src/textures", 32},  // a known asset folder
      {"src/scene.usda", "tree", "src", 31},              // the model's folder as a USD tree
  };
  for (const Case& deep : cases) {
    SCOPED_TRACE(deep.model);
    TemporaryTestDirectory folder;
    const auto model = folder.writeFile(deep.model, "#usda 1.0\n");
    stdfs::path level = stdfs::path("src") / deep.tree;
    // Writes levels 0 to 40, each t.png holding its own level number, so a file copied from the
    // wrong depth would not match.
    for (int depth = 0; depth <= 40; ++depth, level /= "d") {
      folder.writeFile(level / "t.png", "level " + std::to_string(depth));
    }
    const stdfs::path staged = folder.path() / "RUN";
    const ImportedModel imported = service.importModel({model}, staged, {}, true);

    EXPECT_EQ(contentsOf(staged / model.filename()), "#usda 1.0\n");
    level = deep.tree;
    for (int depth = 0; depth <= 40; ++depth, level /= "d") {
      if (depth <= deep.deepestStaged) {
        EXPECT_EQ(contentsOf(staged / level / "t.png"), "level " + std::to_string(depth));
      } else {
        // Past the cut not even the folder is created, not just the file.
        EXPECT_FALSE(stdfs::exists(staged / level)) << depth;
      }
    }
    // Eight or nine levels are cut, yet only one warning is given, and it names the walk root:
    // src/textures in the OBJ case, src in the USD one.
    ASSERT_EQ(imported.diagnostics.size(), 1u);
    EXPECT_EQ(imported.diagnostics[0].code, "resource.too-deep");
    EXPECT_EQ(imported.diagnostics[0].message,
              "Folders more than 32 levels deep were not imported.");
    EXPECT_EQ(imported.diagnostics[0].resourcePath, (folder.path() / deep.walkRoot).string());
  }
}

// Files staged only because they might be used are left out with a warning when no copy of
// them should be made: a sparse file (holes, which a copy would fill) and one larger than any
// reader takes. Files beside them arrive whole.
TEST_F(ModelImportServiceTest, SparseAndOversizedResourcesAreLeftOutWithAWarning) {
  const auto model = dir.writeFile("src/model.stl", "solid m\nendsolid m\n");
  dir.writeFile("src/dense.png", "PNG bytes");
  for (const auto& [name, size] : {std::pair{"src/sparse.png", std::uintmax_t{1} << 20},
                                   std::pair{"src/textures/huge.png", std::uintmax_t{3} << 30}}) {
    // Each file is written empty and then extended, leaving the added length unwritten; sparse.png
    // reaches 1 MiB and huge.png 3 GiB.
    stdfs::resize_file(dir.writeFile(name), size);
  }
  const ImportedModel imported = import(model);

  // The textures folder is still made, empty, because its only file was left out.
  EXPECT_EQ(stagedTree(root()), (std::set<std::string>{"dense.png", "model.stl", "textures/"}));
  EXPECT_EQ(contentsOf(root() / "dense.png"), "PNG bytes");
  // huge.png is extended without writing too, yet draws only the too-large warning, so each of the
  // two files gives one warning, not both.
  ASSERT_EQ(imported.diagnostics.size(), 2u);
  EXPECT_EQ(imported.diagnostics[0].code, "resource.sparse-skipped");
  EXPECT_EQ(imported.diagnostics[0].resourcePath, (dir.path() / "src/sparse.png").string());
  EXPECT_EQ(imported.diagnostics[1].code, "resource.too-large");
  EXPECT_EQ(imported.diagnostics[1].message,
            "A resource file larger than 2147483648 bytes was not imported.");
  EXPECT_EQ(imported.diagnostics[1].resourcePath, (dir.path() / "src/textures/huge.png").string());
}

}  // namespace
}  // namespace orvanel::import

namespace orvanel::import {
namespace {

TEST(ModelImportServiceSpecialFilesTest, FifoModelIsRefusedWithoutBlocking) {
  testing::TemporaryTestDirectory dir;
  const auto fifo = dir.path() / "model.obj";
  // No process writes to the FIFO, so opening it for reading would hang; the test expects a
  // FileError of kind notRegularFile instead.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  try {
    ModelImportService().importModel({fifo}, dir.path() / "root", {}, true);
    ADD_FAILURE() << "a FIFO was staged";
  } catch (const fs::FileError& error) {
    EXPECT_EQ(error.kind(), fs::FileError::Kind::notRegularFile);
  }
}

}  // namespace
}  // namespace orvanel::import
