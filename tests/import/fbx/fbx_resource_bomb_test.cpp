// Hostile binary FBX files whose compressed arrays claim far more data than any model holds:
// arrays nobody reads are never expanded, an array must expand to exactly its declared size,
// and all expansion of one file is bounded. The bombs are generated here, at test time.
#include "import/fbx/fbx_load_error.h"
#include "import/fbx/fbx_loader.h"
#include "import/fbx/fbx_scene_builder.h"
#include "import/fbx/fbx_scene_builder_error.h"
#include "platform/memory/work_budget_error.h"
#include "support/fbx_fixture_writer.h"
#include "support/temporary_test_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace orvanel::import::fbx {
namespace {

using testing::deflatedFill;
using testing::FbxRecord;
using testing::FbxSceneFixture;
using testing::FbxStoredArray;

FbxStoredArray doubles(std::uint32_t count, std::vector<std::uint8_t> stored) {
  return FbxStoredArray{'d', count, 1, std::move(stored)};
}

// One triangle whose vertex array is `vertices`, plus `extra` top-level records.
std::vector<std::uint8_t> triangleFile(testing::FbxValue vertices,
                                       std::vector<FbxRecord> extra = {}) {
  FbxSceneFixture fixture;
  const auto model = fixture.addModel("Bomb", "Mesh");
  const auto mesh = fixture.addObject(
      "Geometry", "Bomb", "Mesh", {},
      {FbxRecord{"Vertices", {std::move(vertices)}, {}},
       FbxRecord{"PolygonVertexIndex", {std::vector<std::int32_t>{0, 1, ~2}}, {}}});
  fixture.connect(mesh, model);
  std::vector<FbxRecord> document = fixture.document();
  document.insert(document.end(), extra.begin(), extra.end());
  return testing::writeBinaryFbx(document, 7500);
}

std::string loadError(const std::vector<std::uint8_t>& bytes) {
  try {
    loadMemory(bytes);
  } catch (const detail::LoadError& error) {
    return error.description();
  }
  return {};
}

TEST(FbxResourceBomb, VertexArrayOfAGibibyteIsRefusedByTheBudget) {
  constexpr std::uint32_t kCount = std::uint32_t{1} << 27;  // 1 GiB of doubles
  const std::vector<std::uint8_t> bytes =
      triangleFile(doubles(kCount, deflatedFill(8ull * kCount)));
  ASSERT_LT(bytes.size(), std::size_t{2} << 20);
  EXPECT_LT(inflateBudgetFor(bytes.size()), 8ull * kCount);
  const std::string error = loadError(bytes);
  EXPECT_NE(error.find("expand to more than"), std::string::npos) << error;

  // The scene builder reports it as an unreadable file, with the same sentence.
  testing::TemporaryTestDirectory directory;
  std::filesystem::create_directories(directory.path());
  const std::filesystem::path path = directory.path() / "bomb.fbx";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  try {
    FbxSceneBuilder::loadScene(path, {});
    ADD_FAILURE() << "the bomb loaded";
  } catch (const FbxSceneBuilderError& error) {
    EXPECT_EQ(error.code(), FbxSceneBuilderError::kUnreadableCode);
    EXPECT_NE(error.description().find("expand to more than"), std::string::npos);
  }
}

TEST(FbxResourceBomb, ArraysOfRecordsNobodyReadsAreNeverExpanded) {
  // Eight arrays of 512 MiB each under a record the reader does not know: four times the budget.
  const FbxStoredArray blob = doubles(std::uint32_t{1} << 26, deflatedFill(std::uint64_t{1} << 29));
  FbxRecord unknown{"OrvanelUnknownData", {}, {}};
  for (int i = 0; i < 8; ++i) {
    unknown.add("Blob", {blob});
  }
  const std::vector<std::uint8_t> bytes =
      triangleFile(std::vector<double>{0, 0, 0, 1, 0, 0, 0, 1, 0}, {unknown});
  ASSERT_LT(inflateBudgetFor(bytes.size()), std::uint64_t{4} << 30);
  const Scene scene = loadMemory(bytes);
  ASSERT_EQ(scene.meshes.size(), 1u);
  EXPECT_EQ(scene.meshes[0].numTriangles, 1u);
}

TEST(FbxResourceBomb, IndicesOfMillionsOfTrianglesAreRefusedByTheWorkBudget) {
  // 16 Mi zero indices: one polygon of 16 Mi corners from 64 KB, well within the inflation
  // budget, but millions of triangles more than a file of its size may make.
  constexpr std::uint32_t kCount = std::uint32_t{1} << 24;
  const std::vector<std::uint8_t> bytes = testing::fbxPolygonIndexBomb(kCount);
  ASSERT_GT(inflateBudgetFor(bytes.size()), 4ull * kCount);

  memory::WorkBudget budget(bytes.size(), "bomb.fbx");
  LoadOptions options;
  options.budget = &budget;
  try {
    loadMemory(bytes, options);
    ADD_FAILURE() << "the bomb loaded";
  } catch (const memory::WorkBudgetError& error) {
    EXPECT_EQ(error.measure(), memory::WorkBudget::Measure::triangles);
  }
}

TEST(FbxResourceBomb, CompressedArraysMustExpandToExactlyTheirDeclaredSize) {
  const std::vector<std::uint8_t> nine = deflatedFill(9 * 8, 0x3f);
  struct Case {
    const char* name;
    FbxStoredArray vertices;
    bool loads;
  };
  for (const Case& c : {
           Case{"exact", doubles(9, nine), true},
           Case{"claimsMore", doubles(12, nine), false},
           Case{"claimsLess", doubles(6, nine), false},
           Case{"truncatedStream", doubles(9, std::vector(nine.begin(), nine.end() - 4)), false},
           Case{"notDeflate", doubles(9, std::vector<std::uint8_t>(20, 0xab)), false},
       }) {
    const std::string error = loadError(triangleFile(c.vertices));
    EXPECT_EQ(error.empty(), c.loads) << c.name << ": " << error;
  }
}

}  // namespace
}  // namespace orvanel::import::fbx
