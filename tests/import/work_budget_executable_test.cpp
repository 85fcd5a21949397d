// Runs the built executable on small models that would buy gigabytes of memory or hours of
// drawing through what they share: each fails with one sentence naming the limit it passes,
// leaving no picture and no import folder behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/executable_run.h"
#include "support/gltf_document_builder.h"
#include "support/scn_archive_writer.h"
#include "support/temporary_test_directory.h"
#include "support/usdc_mesh_file.h"

namespace orvanel {
namespace {

namespace stdfs = std::filesystem;
using testing::GltfDocumentBuilder;

// One mesh of `primitives` primitives over one triangle's accessor, shown by `nodes` nodes.
std::string sharedMesh(int primitives, int nodes) {
  GltfDocumentBuilder builder;
  const int positions = builder.addFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  const int mesh = builder.addMesh(positions);
  for (int i = 1; i < primitives; ++i) {
    builder.manifest()["meshes"][mesh]["primitives"].push_back(
        {{"attributes", {{"POSITION", positions}}}});
  }
  std::vector<int> roots;
  for (int i = 0; i < nodes; ++i) {
    roots.push_back(builder.addNode({{"mesh", mesh}}));
  }
  builder.setScene(roots);
  return builder.gltfWithDataUri();
}

// `nodes` nodes showing one mesh of `triangles` triangles.
std::string sharedScnGeometry(int nodes, int triangles) {
  testing::KeyedArchiveWriter archive(testing::KeyedArchiveWriter::Form::sceneKeyedArchiver);
  std::vector<std::uint16_t> indices;
  for (int t = 0; t < triangles; ++t) {
    indices.insert(indices.end(), {0, 1, 2});
  }
  const testing::PlistUid mesh =
      testing::archiveTriangleMesh(archive, {0, 0, 0, 1, 0, 0, 0, 1, 0}, indices);
  std::vector<testing::PlistUid> top;
  for (int i = 0; i < nodes; ++i) {
    top.push_back(testing::archiveNode(archive, "n" + std::to_string(i), {{"geometry", mesh}}));
  }
  const std::vector<std::uint8_t> bytes = testing::archiveScene(archive, top);
  return {bytes.begin(), bytes.end()};
}

TEST(WorkBudgetExecutableTest, ModelsPastTheirLimitsFailWithASentenceNamingTheLimit) {
  const struct {
    const char* name;
    std::string bytes;
    const char* limit;
  } cases[] = {
      // 400,000 nodes from about 7 MB: the allowance is 200,000 and one per 64 bytes.
      {"nodes.gltf", sharedMesh(1, 400'000), "nodes, the most a model of its size may have"},
      // 150,000 primitives from about 5 MB: 100,000 and one per 128 bytes.
      {"primitives.gltf", sharedMesh(150'000, 1),
       "geometry elements, the most a model of its size"},
      // 200 nodes drawing one mesh of 50,000 triangles from about 300 KB: 4,000,000 and four
      // per byte.
      {"drawn.scn", sharedScnGeometry(200, 50'000), "triangles, the most a model of its size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TemporaryTestDirectory dir;
    dir.makeFolder("tmp");
    const stdfs::path model = dir.writeFile(c.name, c.bytes);
    const stdfs::path output = dir.path() / "out.png";
    testing::ExecutableRunOptions options;
    options.environment = {{"TMPDIR", (dir.path() / "tmp").string()}};
    options.timeout = std::chrono::seconds(300);
    const testing::ExecutableRun run = testing::runExecutable(
        ORVANEL_EXECUTABLE,
        {model.string(), "--output", output.string(), "--width", "64", "--height", "64"}, options);
    EXPECT_EQ(run.exitStatus, 1) << run.standardError;
    EXPECT_NE(
        run.standardError.find(std::string("orvanel-render: ") + c.name + " could not be loaded: "),
        std::string::npos)
        << run.standardError;
    EXPECT_NE(run.standardError.find(c.limit), std::string::npos) << run.standardError;
    EXPECT_FALSE(stdfs::exists(output));
    EXPECT_TRUE(stdfs::is_empty(dir.path() / "tmp" / "Orvanel3DRender"));
  }
}

TEST(WorkBudgetExecutableTest, RunningOutOfMemoryEndsWithTheSentenceAndRemovesTheImportFolder) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
  // Models within their budgets, loaded with 320 MB of address space (the program alone takes
  // less than 100 MB): memory runs out while they load.
  testing::TemporaryTestDirectory dir;
  // Fifty thousand nodes whose mesh reads 240 MB of zeros no byte of the file backs (within
  // the glTF geometry budget): memory runs out while the node tree stands.
  GltfDocumentBuilder builder;
  builder.addFloats({0, 0, 0}, "VEC3");  // the buffer the file must have
  const int mesh = builder.addMesh(builder.addUnbackedFloats(20'000'000, "VEC3"), -1, 0);
  std::vector<int> roots;
  for (int i = 0; i < 50'000; ++i) {
    roots.push_back(builder.addNode({{"mesh", mesh}}));
  }
  builder.setScene(roots);
  const stdfs::path gltf = dir.writeFile("gltf/large.gltf", builder.gltfWithDataUri());
  // Three crate sublayers of 96 MB decoded each: a layer that cannot be read for want of
  // memory is not left out.
  const std::vector<std::uint8_t> zeros = testing::writeUsdcZerosFile(24'000'000);
  std::string sublayers;
  for (const char* name : {"a.usdc", "b.usdc", "c.usdc"}) {
    dir.writeFile(stdfs::path("usd") / name, std::string(zeros.begin(), zeros.end()));
    sublayers += std::string(sublayers.empty() ? "@" : ", @") + name + "@";
  }
  const stdfs::path usd =
      dir.writeFile("usd/large.usda",
                    "#usda 1.0\n(\n    subLayers = [" + sublayers + "]\n)\ndef Cube \"Box\" {}\n");

  for (const stdfs::path& model : {gltf, usd}) {
    SCOPED_TRACE(model.filename().string());
    const stdfs::path tmp = dir.makeFolder(model.parent_path().filename() / "tmp");
    const stdfs::path output = tmp.parent_path() / "out.png";
    testing::ExecutableRunOptions options;
    options.environment = {{"TMPDIR", tmp.string()}};
    options.addressSpaceLimit = std::uint64_t{320} << 20;
    const testing::ExecutableRun run = testing::runExecutable(
        ORVANEL_EXECUTABLE, {model.string(), "--output", output.string()}, options);
    EXPECT_EQ(run.exitStatus, 1) << run.standardError;
    EXPECT_EQ(run.standardError.rfind("orvanel-render: Not enough memory", 0), 0u)
        << run.standardError;
    EXPECT_FALSE(stdfs::exists(output));
    EXPECT_TRUE(stdfs::is_empty(tmp / "Orvanel3DRender"));
  }
}

}  // namespace
}  // namespace orvanel
