// Texture file lookup: search order, last-component fallback, and paths that are never opened as
// written (absolute or climbing with "..").
#include "import/fbx/fbx_texture_path_resolver.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/fs/file_error.h"

namespace orvanel::import::fbx {
namespace {

class FbxTexturePathResolver : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("orvanel-fbx-textures-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    for (const char* folder : {"model/sub", "assets", "outside"}) {
      std::filesystem::create_directories(root_ / folder);
    }
    touch("model/sub/beside.png");
    touch("assets/only-in-assets.png");
    touch("outside/secret.png");
    touch("model/secret.png");
    std::filesystem::create_symlink(root_ / "outside/secret.png", root_ / "model/linked.png");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  void touch(const char* relative) { std::ofstream(root_ / relative) << "x"; }

  std::optional<std::filesystem::path> resolve(const std::string& filename,
                                               const std::string& relative = "",
                                               const std::string& absolute = "") {
    fbx::Texture texture;
    texture.filename = filename;
    texture.relativeFilename = relative;
    texture.absoluteFilename = absolute;
    return resolvedPathForSingleTexture(texture, root_ / "model/model.fbx", {root_ / "assets"});
  }

  std::filesystem::path root_;
};

TEST_F(FbxTexturePathResolver, FindsFilesAsWrittenThenByName) {
  EXPECT_EQ(resolve("sub/beside.png"), root_ / "model/sub/beside.png");
  EXPECT_EQ(resolve("sub\\beside.png"), root_ / "model/sub/beside.png");
  EXPECT_EQ(resolve("elsewhere/only-in-assets.png"), root_ / "assets/only-in-assets.png");
  EXPECT_EQ(resolve("", "", "D:\\textures\\only-in-assets.png"),
            root_ / "assets/only-in-assets.png");
  EXPECT_EQ(resolve("missing.png", "missing-too.png"), std::nullopt);
  EXPECT_EQ(resolve("missing.png", "sub/beside.png"), root_ / "model/sub/beside.png");
}

TEST_F(FbxTexturePathResolver, NeverOpensAbsoluteOrClimbingPathsAsWritten) {
  // The file exists outside the search folders: only its name is looked up inside them.
  const std::string outside = (root_ / "outside/secret.png").string();
  EXPECT_EQ(resolve(outside), root_ / "model/secret.png");
  EXPECT_EQ(resolve("../outside/secret.png"), root_ / "model/secret.png");
  std::filesystem::remove(root_ / "model/secret.png");
  EXPECT_EQ(resolve(outside), std::nullopt);
  EXPECT_EQ(resolve("../outside/secret.png"), std::nullopt);
  EXPECT_EQ(resolve(".."), std::nullopt);
  // A home folder or a folder with a ":" of a URL is not followed either, though one of that
  // name lies beside the model.
  std::filesystem::create_directories(root_ / "model/~");
  std::filesystem::create_directories(root_ / "model/x:y");
  touch("model/~/only-in-assets.png");
  touch("model/x:y/only-in-assets.png");
  EXPECT_EQ(resolve("~/only-in-assets.png"), root_ / "assets/only-in-assets.png");
  EXPECT_EQ(resolve("x:y/only-in-assets.png"), root_ / "assets/only-in-assets.png");
  // Links are not followed.
  EXPECT_EQ(resolve("linked.png"), std::nullopt);
}

TEST_F(FbxTexturePathResolver, NoFolderOnTheWayIsALink) {
  // assets/lnk leads outside: "lnk/red.png" is neither found nor read through it.
  touch("outside/red.png");
  std::filesystem::create_directory_symlink(root_ / "outside", root_ / "assets/lnk");
  EXPECT_EQ(resolve("lnk/red.png"), std::nullopt);
  EXPECT_THROW(readResolvedTextureFile(root_ / "assets/lnk/red.png", root_ / "model/model.fbx",
                                       {root_ / "assets"}, 1024),
               fs::FileError);
  // A file found is read below its search folder, within the size limit.
  const auto found = resolve("sub/beside.png");
  ASSERT_TRUE(found);
  EXPECT_EQ(readResolvedTextureFile(*found, root_ / "model/model.fbx", {root_ / "assets"}, 1024),
            "x");
  EXPECT_THROW(readResolvedTextureFile(*found, root_ / "model/model.fbx", {}, 0), fs::FileError);
}

}  // namespace
}  // namespace orvanel::import::fbx
