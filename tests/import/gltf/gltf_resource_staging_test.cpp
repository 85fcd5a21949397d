/*
 * Runs a whole model import of a glTF file written to a temporary folder, then checks which
 * referenced buffers and images are copied beside the manifest into the import root. URIs are
 * decoded to relative paths and looked up in the model's folder, then in extra search folders.
 * Each missing URI becomes one warning. A refused URI, or one naming a folder, stops the import
 * before any resource is copied.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "import/common/model_import_error.h"
#include "import/common/parsed_manifest.h"
#include "import/gltf/gltf_scene_loader_error.h"
#include "import/model_import_service.h"
#include "platform/fs/file_error.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import::gltf {
namespace {

namespace stdfs = std::filesystem;
using testing::TemporaryTestDirectory;

// Builds a minimal manifest with one buffer of byteLength 4 per buffer URI and one image per image
// URI, in the given order; an empty list adds no member.
std::string manifestWithUris(const std::vector<std::string>& bufferUris,
                             const std::vector<std::string>& imageUris) {
  nlohmann::json manifest = {{"asset", {{"version", "2.0"}}}};
  for (const auto& uri : bufferUris) {
    manifest["buffers"].push_back({{"uri", uri}, {"byteLength", 4}});
  }
  for (const auto& uri : imageUris) {
    manifest["images"].push_back({{"uri", uri}});
  }
  return manifest.dump();
}

// Collects regular files under root as paths relative to it, so results compare as a set whatever
// the walk order.
std::set<std::string> filesBelow(const stdfs::path& root) {
  std::set<std::string> files;
  for (const auto& entry : stdfs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files.insert(entry.path().lexically_relative(root).string());
    }
  }
  return files;
}

class GltfResourceStagingTest : public ::testing::Test {
 protected:
  stdfs::path root() const { return dir.path() / "import" / "RUN"; }
  // The model is always written to src/model.gltf, so src is its own folder, and every call stages
  // into the same root.
  ImportedModel import(const std::string& manifest, const std::vector<stdfs::path>& extra = {}) {
    const auto model = dir.writeFile("src/model.gltf", manifest);
    return ModelImportService().importModel({model}, root(), extra, true);
  }

  TemporaryTestDirectory dir;
};

TEST_F(GltfResourceStagingTest, StagesReferencedResourcesAtTheirDecodedRelativePaths) {
  dir.writeFile("src/tex/a b.png");
  dir.writeFile("src/mesh.bin");
  dir.writeFile("src/x.bin");
  dir.writeFile("src/a/b.bin");
  dir.writeFile("src/~tri.bin");
  dir.writeFile("src/~/c.bin");
  dir.writeFile("src/a:tex.png");
  dir.writeFile("src/textures/unreferenced.png");
  dir.writeFile("extra2/only-here.png");
  // Decoding maps %20 to a space, %7E to ~ and %3A to :, drops ./ and collapses //. The data URI
  // stages nothing, and mesh.bin is referenced twice but copied once. only-here.png is found in
  // extra2 after the missing extra1 is passed over without a diagnostic.
  const std::string manifest =
      manifestWithUris({"mesh.bin", "./x.bin", "a//b.bin", "~tri.bin", "%7E/c.bin",
                        "data:application/octet-stream;base64,AAAA"},
                       {"tex/a%20b.png", "mesh.bin", "only-here.png", "a%3Atex.png"});
  const ImportedModel imported =
      import(manifest, {dir.path() / "extra1-missing", dir.path() / "extra2"});
  // The manifest itself is staged as model.gltf, while the unreferenced texture is left behind.
  EXPECT_EQ(filesBelow(root()), (std::set<std::string>{"a/b.bin", "a:tex.png", "mesh.bin",
                                                       "model.gltf", "only-here.png", "tex/a b.png",
                                                       "x.bin", "~tri.bin", "~/c.bin"}));
  EXPECT_TRUE(imported.diagnostics.empty());
  // The manifest read for the staging goes on to the reader with the bytes it was parsed from.
  ASSERT_NE(imported.manifest, nullptr);
  EXPECT_EQ(imported.manifest->value, nlohmann::json::parse(manifest));
  EXPECT_TRUE(imported.manifest->parsedFrom(
      {reinterpret_cast<const std::uint8_t*>(manifest.data()), manifest.size()}));
}

TEST_F(GltfResourceStagingTest, MissingResourceWarnsOncePerUriAsWritten) {
  dir.writeFile("real/t.png");
  dir.makeFolder("src");
  stdfs::create_symlink(dir.path() / "real", dir.path() / "src/textures");
  const ImportedModel imported =
      import(manifestWithUris({"gone%2Ebin"}, {"gone%2Ebin", "textures/t.png"}));
  ASSERT_EQ(imported.diagnostics.size(), 2u);
  EXPECT_EQ(imported.diagnostics[0].code, "resource.missing");
  EXPECT_EQ(imported.diagnostics[0].format, ModelFormat::gltf);
  EXPECT_EQ(imported.diagnostics[0].message, "glTF resource 'gone%2Ebin' was not found.");
  EXPECT_EQ(imported.diagnostics[0].resourcePath, "gone%2Ebin");
  // A search folder reached through a link does not qualify.
  EXPECT_EQ(imported.diagnostics[1].message, "glTF resource 'textures/t.png' was not found.");
  // With every resource missing, only the manifest is staged.
  EXPECT_EQ(filesBelow(root()), (std::set<std::string>{"model.gltf"}));
}

TEST_F(GltfResourceStagingTest, UnsafeUriEndsTheImportNamingTheFirstInSortedOrder) {
  const char* unsafe[] = {"DATA:x", "//host/a.bin", "a.bin?x", "a.bin#f", "/abs.bin", "t\\a.png",
                          "..",     "../a.bin",     "a/../b",  "",        "a%00.png", "file:a.bin"};
  for (const char* uri : unsafe) {
    SCOPED_TRACE(uri);
    try {
      import(manifestWithUris({"zzz/../z.bin"}, {uri}));
      ADD_FAILURE() << "the import succeeded";
    } catch (const ModelImportError& error) {
      EXPECT_EQ(error.kind(), ModelImportError::Kind::unsafeResourcePath);
      // The buffer's URI is refused too, and every listed URI sorts before it, so the error names
      // the listed one; std::min keeps the expectation right whatever the order.
      const std::string first = std::min<std::string>(uri, "zzz/../z.bin");
      EXPECT_EQ(error.text(), first);
    }
  }
}

// A refused URI stops the import before the first copy, so nothing of the manifest is staged,
// not even the resources that sort before it. A URI naming a folder is refused: it would stage
// the folder whole.
TEST_F(GltfResourceStagingTest, EveryUriIsCheckedBeforeAnythingIsCopied) {
  dir.writeFile("src/a.bin");
  dir.writeFile("src/tex/inside.png");
  dir.writeFile("src/tex/deeper/more.bin");
  struct Case {
    std::vector<std::string> imageUris;
    bool unsafe;
  };
  for (const Case& refused :
       {Case{{"tex"}, false}, Case{{"tex/"}, false}, Case{{"zzz/../z.png"}, true}}) {
    SCOPED_TRACE(refused.imageUris.front());
    // The root is cleared before each case so files left by an earlier case cannot mask a copy
    // made by this one.
    stdfs::remove_all(root());
    try {
      import(manifestWithUris({"a.bin"}, refused.imageUris));
      ADD_FAILURE() << "the import succeeded";
    } catch (const ModelImportError& error) {
      EXPECT_TRUE(refused.unsafe) << error.description();
    } catch (const fs::FileError& error) {
      EXPECT_FALSE(refused.unsafe);
      EXPECT_EQ(error.kind(), fs::FileError::Kind::notRegularFile);
      // A URI naming a folder fails as a filesystem error on src/tex; the trailing slash of "tex/"
      // does not appear in the reported path.
      EXPECT_EQ(error.path(), dir.path() / "src/tex");
    }
    // The manifest is staged even when the import is refused, but no resource is, a.bin included
    // although it sorts first.
    EXPECT_EQ(filesBelow(root()), (std::set<std::string>{"model.gltf"}));
  }
}

TEST_F(GltfResourceStagingTest, ManifestShapes) {
  // A manifest whose top level is an array is refused by the import itself rather than by the
  // loader.
  EXPECT_THROW(import("[1, 2]"), ModelImportError);
  try {
    import("{\"buffers\": ");
    ADD_FAILURE() << "a manifest that is not JSON was staged";
  } catch (const GltfSceneLoaderError& error) {
    // The failure names the file; the parser's sentence stays with it, unshown.
    EXPECT_EQ(error.description(), "model.gltf could not be loaded as glTF.");
    // The text is 12 characters long, so column 13 is just past its end, where the parser expected
    // a value.
    EXPECT_EQ(error.underlyingDescription().value_or("").find("Parse error at line 1, column 13: "),
              0u);
  }
  // Members that are not arrays of objects contribute nothing.
  const ImportedModel imported =
      import(R"({"images": {"uri": "a.png"}, "buffers": [{"uri": "b.bin"}, "c.bin"]})");
  // b.bin does not exist, yet no diagnostic names it, so a buffers array holding a non-object
  // entry is skipped whole.
  EXPECT_TRUE(imported.diagnostics.empty());
}

}  // namespace
}  // namespace orvanel::import::gltf
