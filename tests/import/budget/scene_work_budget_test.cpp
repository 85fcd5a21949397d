// Once a scene is built, what it draws is counted afresh and checked against the work budget:
// every node, and the elements and triangles of each node's geometry, a geometry drawn by N
// nodes counted N times, a polygon by the triangles it is cut into. Readers charge a shared
// geometry once, so this check is what bounds the drawing of one geometry by many nodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/scn/scn_reader.h"
#include "platform/memory/work_budget_error.h"
#include "platform/scene/node.h"
#include "platform/scene/scene_work.h"
#include "support/scn_archive_writer.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import {
namespace {

using memory::WorkBudget;
using Measure = WorkBudget::Measure;
using testing::KeyedArchiveWriter;
using testing::PlistUid;

std::vector<std::uint8_t> uint16Bytes(const std::vector<std::uint16_t>& values) {
  std::vector<std::uint8_t> bytes;
  for (std::uint16_t value : values) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  return bytes;
}

// One geometry of a hexagon (a polygon element: four triangles) and a triangle, shown by three
// nodes.
std::vector<std::uint8_t> sharedPolygonScene() {
  KeyedArchiveWriter archive(KeyedArchiveWriter::Form::sceneKeyedArchiver);
  const PlistUid source =
      archive.object("SCNGeometrySource",
                     {{"data", archive.data(testing::floatBytes({1, 0, 0, 0.5, 1, 0, -0.5, 1, 0, -1,
                                                                 0, 0, -0.5, -1, 0, 0.5, -1, 0}))},
                      {"vectorCount", 6},
                      {"componentsPerVector", 3},
                      {"bytesPerComponent", 4},
                      {"floatComponents", true},
                      {"dataOffset", 0},
                      {"dataStride", 12}});
  // A polygon element's data holds each polygon's corner count, then the corners.
  const PlistUid hexagon = archive.object(
      "SCNGeometryElement", {{"elementData", archive.data(uint16Bytes({6, 0, 1, 2, 3, 4, 5}))},
                             {"primitiveType", 4},
                             {"primitiveCount", 1},
                             {"bytesPerIndex", 2}});
  const PlistUid triangle =
      archive.object("SCNGeometryElement", {{"elementData", archive.data(uint16Bytes({0, 1, 2}))},
                                            {"primitiveType", 0},
                                            {"primitiveCount", 1},
                                            {"bytesPerIndex", 2}});
  const PlistUid geometry =
      archive.object("SCNGeometry", {{"kGeometrySourceSemanticVertex", archive.array({source})},
                                     {"elements", archive.array({hexagon, triangle})},
                                     {"materials", archive.array({})}});
  std::vector<PlistUid> nodes;
  for (const char* name : {"a", "b", "c"}) {
    nodes.push_back(testing::archiveNode(archive, name, {{"geometry", geometry}}));
  }
  return testing::archiveScene(archive, nodes);
}

TEST(SceneWorkBudgetTest, TheBuiltSceneIsCountedAfreshWithSharedGeometryAndPolygons) {
  testing::TemporaryTestDirectory folder;
  ModelLoadRequest request;
  request.modelPath = folder.path() / "shared.scn";
  request.format = ModelFormat::scn;
  testing::writeBytes(request.modelPath, sharedPolygonScene());
  const ModelSceneLoadResult loaded = import::scn::readScn(request);
  ASSERT_TRUE(loaded.scene);
  const sg::Node& root = *loaded.scene->rootNode();

  const struct {
    Measure measure;
    std::uint64_t drawn;
    const char* refusal;
  } cases[] = {
      // The root and the three nodes.
      {Measure::nodes, 4,
       "shared.scn could not be loaded: it has more than 3 nodes, the most a model of its size "
       "may have."},
      // Two elements, three times.
      {Measure::elements, 6,
       "shared.scn could not be loaded: it has more than 5 geometry elements, the most a model of "
       "its size may have."},
      // Four triangles of the hexagon and one, three times.
      {Measure::triangles, 15,
       "shared.scn could not be loaded: it draws more than 14 triangles, the most a model of its "
       "size may draw."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    WorkBudget::Allowances allowances = WorkBudget::standardAllowances();
    allowances[static_cast<std::size_t>(c.measure)] = {c.drawn, 0, 0};
    EXPECT_NO_THROW(sg::checkSceneWork(root, WorkBudget(0, "shared.scn", allowances)));
    allowances[static_cast<std::size_t>(c.measure)] = {c.drawn - 1, 0, 0};
    try {
      sg::checkSceneWork(root, WorkBudget(0, "shared.scn", allowances));
      ADD_FAILURE() << "passed a limit of " << c.drawn - 1;
    } catch (const memory::WorkBudgetError& error) {
      EXPECT_EQ(error.description(), c.refusal);
    }
  }
}

}  // namespace
}  // namespace orvanel::import
