// --list-parts through the built executable, as a user runs it.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../tools/hinged_box_glb.h"
#include "platform/fs/owned_directory.h"
#include "support/executable_run.h"

namespace orvanel {
namespace {

namespace stdfs = std::filesystem;

class ListPartsEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override { stdfs::create_directory(scratch_.path() / "tmp"); }

  stdfs::path writeModel(const std::string& name, const examples::HingedBoxOptions& options) {
    const stdfs::path file = scratch_.path() / name;
    const auto bytes = examples::makeHingedBoxGlb(options);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return file;
  }

  testing::ExecutableRun listParts(const stdfs::path& model) {
    testing::ExecutableRunOptions options;
    options.environment = {{"TMPDIR", (scratch_.path() / "tmp").string()}};
    testing::ExecutableRun run =
        testing::runExecutable(ORVANEL_EXECUTABLE, {model.string(), "--list-parts"}, options);
    EXPECT_TRUE(stdfs::is_empty(scratch_.path() / "tmp" / "Orvanel3DRender"));
    return run;
  }

  fs::OwnedDirectory scratch_ = fs::OwnedDirectory::createTemporary("list-parts-e2e-");
};

TEST_F(ListPartsEndToEndTest, HingedBoxInventoryIsTheGoldenDocument) {
  const testing::ExecutableRun run = listParts(writeModel("hinged-box.glb", {}));
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  std::ifstream golden(ORVANEL_FIXTURES_DIR "/parts/hinged-box.parts.json", std::ios::binary);
  const std::string expected((std::istreambuf_iterator<char>(golden)), {});
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(run.standardOutput, expected);
  EXPECT_TRUE(run.standardError.empty()) << run.standardError;
}

TEST_F(ListPartsEndToEndTest, CamerasAreLeftOutAndAnimationBlocksEveryPart) {
  struct Case {
    const char* name;
    examples::HingedBoxOptions options;
    std::size_t partCount;
    const char* blockReason;  // null: rotatable
  };
  const Case cases[] = {
      {"with-camera.glb", {.withCamera = true}, 4, nullptr},
      {"animated.glb", {.withAnimation = true}, 4, "model-has-animation-or-deformation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::ExecutableRun run = listParts(writeModel(c.name, c.options));
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    const nlohmann::json document = nlohmann::json::parse(run.standardOutput);
    ASSERT_EQ(document["parts"].size(), c.partCount);
    for (const nlohmann::json& part : document["parts"]) {
      EXPECT_NE(part["original_name"], "ViewCamera");
      EXPECT_EQ(part["rotatable"], c.blockReason == nullptr);
      if (c.blockReason) {
        EXPECT_EQ(part["rotation_block_reason"], c.blockReason);
      } else {
        EXPECT_FALSE(part.contains("rotation_block_reason"));
      }
    }
  }
}

TEST_F(ListPartsEndToEndTest, OtherFormatsAreRefused) {
  const stdfs::path obj = scratch_.path() / "triangle.obj";
  std::ofstream(obj) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  const testing::ExecutableRun run = listParts(obj);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(run.standardOutput.empty());
  EXPECT_NE(run.standardError.find("orvanel-render: Explicit part poses require a "
                                   "hierarchy-preserving FBX or GLB model; got OBJ."),
            std::string::npos)
      << run.standardError;
}

}  // namespace
}  // namespace orvanel
