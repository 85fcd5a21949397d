// The FBX reader charges the work budget for what it builds, in ASCII and binary files alike: a
// node per model, the triangles of each mesh as it is read (counted from the stored indices
// first when they could pass what is left) and again for every further model that shows it,
// and the elements of each model's geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "import/fbx/fbx_reader.h"
#include "reader_budget_probe.h"
#include "support/fbx_fixture_writer.h"

namespace orvanel {
namespace {

using Measure = memory::WorkBudget::Measure;
using testing::FbxRecord;
using testing::FbxSceneFixture;

// A root model with two empty children and a triangle model beside it.
FbxSceneFixture fourModels() {
  FbxSceneFixture fixture;
  const std::int64_t root = fixture.addModel("Root");
  fixture.addModel("A", "Null", root);
  fixture.addModel("B", "Null", root);
  fixture.addTriangleModel("Triangle");
  return fixture;
}

// A mesh of one polygon of twelve corners: ten triangles.
std::int64_t addDodecagon(FbxSceneFixture& fixture) {
  std::vector<double> corners;
  std::vector<std::int32_t> polygon;
  for (int i = 0; i < 12; ++i) {
    corners.insert(corners.end(), {std::cos(i * M_PI / 6), std::sin(i * M_PI / 6), 0.0});
    polygon.push_back(i < 11 ? i : ~i);
  }
  return fixture.addMesh("Dodecagon", corners, polygon);
}

// Shown once: its indices pass what is left of a budget of nine, so they are counted first.
FbxSceneFixture oneDodecagon() {
  FbxSceneFixture fixture;
  fixture.connect(addDodecagon(fixture), fixture.addModel("Shape", "Mesh"));
  return fixture;
}

// A triangle mesh shown once and the dodecagon shown twice: 1 + 10 + 10 triangles.
FbxSceneFixture sharedDodecagon() {
  FbxSceneFixture fixture;
  fixture.addTriangleModel("Triangle");
  const std::int64_t mesh = addDodecagon(fixture);
  fixture.connect(mesh, fixture.addModel("First", "Mesh"));
  fixture.connect(mesh, fixture.addModel("Second", "Mesh"));
  return fixture;
}

// A mesh of three triangles in two material slots, shown by two models with both materials:
// two elements each.
FbxSceneFixture twoSlotsTwice() {
  FbxSceneFixture fixture;
  const std::int64_t mesh = fixture.addMesh(
      "Mesh", {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {0, 1, ~2, 1, 3, ~2, 0, 1, ~3},
      {FbxRecord{"LayerElementMaterial",
                 {std::int64_t{0}},
                 {FbxRecord{"MappingInformationType", {std::string("ByPolygon")}, {}},
                  FbxRecord{"ReferenceInformationType", {std::string("IndexToDirect")}, {}},
                  FbxRecord{"Materials", {std::vector<std::int32_t>{0, 1, 1}}, {}}}}});
  const std::int64_t red = fixture.addMaterial("Red");
  const std::int64_t blue = fixture.addMaterial("Blue");
  for (const char* name : {"First", "Second"}) {
    const std::int64_t model = fixture.addModel(name, "Mesh");
    fixture.connect(mesh, model);
    fixture.connect(red, model);
    fixture.connect(blue, model);
  }
  return fixture;
}

TEST(FbxWorkBudgetTest, NodesElementsAndTrianglesAreChargedAsTheSceneIsBuilt) {
  const struct {
    const char* what;
    FbxSceneFixture fixture;
    Measure measure;
    std::uint64_t charged;
    const char* refusal;  // after the file name
  } cases[] = {
      {"nodes", fourModels(), Measure::nodes, 4,
       "could not be loaded: it has more than 3 nodes, the most a model of its size may have."},
      {"triangles counted from the indices", oneDodecagon(), Measure::triangles, 10,
       "could not be loaded: it draws more than 9 triangles, the most a model of its size may "
       "draw."},
      {"triangles of every model showing a mesh", sharedDodecagon(), Measure::triangles, 21,
       "could not be loaded: it draws more than 20 triangles, the most a model of its size may "
       "draw."},
      {"elements", twoSlotsTwice(), Measure::elements, 4,
       "could not be loaded: it has more than 3 geometry elements, the most a model of its size "
       "may have."},
  };
  std::vector<testing::ReaderBudgetCase> files;
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> binary = c.fixture.binary(7500);
    files.push_back({c.what, "ascii.fbx", c.fixture.ascii(), c.measure, c.charged,
                     std::string("ascii.fbx ") + c.refusal});
    files.push_back({c.what, "binary.fbx", std::string(binary.begin(), binary.end()), c.measure,
                     c.charged, std::string("binary.fbx ") + c.refusal});
  }
  testing::expectReaderCharges(import::fbx::readFbx, files);
}

}  // namespace
}  // namespace orvanel
