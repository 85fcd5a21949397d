// The OBJ road charges the work budget for what it builds, through our reader (a node per object
// or group, an element per mesh: a new one wherever the material changes, the triangles of every
// mesh) and through Assimp for the files our reader hands over.
#include <gtest/gtest.h>

#include "import/obj/obj_reader.h"
#include "import/obj/obj_scene_loader.h"
#include "reader_budget_probe.h"
#include "support/temporary_test_directory.h"

namespace orvanel {
namespace {

using Measure = memory::WorkBudget::Measure;

// Faces with normals throughout: the kind of file our reader reads itself.
constexpr const char* kCorners = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\n";

// Whether our reader reads `text` itself rather than handing it to Assimp.
bool readByOurReader(const std::string& text) {
  testing::TemporaryTestDirectory folder;
  const std::filesystem::path file = folder.writeFile("probe.obj", text);
  memory::WorkBudget budget = memory::WorkBudget::forModelFile(file);
  return import::obj::tryLoadObjScene(file, budget).has_value();
}

TEST(ObjWorkBudgetTest, OurReaderChargesNodesElementsAndTriangles) {
  const std::string objects = std::string(kCorners) +
                              "o A\nf 1//1 2//1 3//1 4//1\n"
                              "o B\nf 1//1 2//1 3//1\n"
                              "g C\nf 1//1 3//1 4//1\n";
  const std::string materials = std::string(kCorners) +
                                "o A\nusemtl red\nf 1//1 2//1 3//1\n"
                                "usemtl blue\nf 1//1 3//1 4//1\n"
                                "usemtl red\nf 1//1 2//1 4//1\n";
  ASSERT_TRUE(readByOurReader(objects));
  ASSERT_TRUE(readByOurReader(materials));
  testing::expectReaderCharges(
      orvanel::import::obj::readObj,
      {
          {"nodes", "nodes.obj", objects, Measure::nodes, 3,
           "nodes.obj could not be loaded: it has more than 2 nodes, the most a model of its size "
           "may have."},
          {"elements", "elements.obj", materials, Measure::elements, 3,
           "elements.obj could not be loaded: it has more than 2 geometry elements, the most a "
           "model of its size may have."},
          // A quad and two triangles.
          {"triangles", "triangles.obj", objects, Measure::triangles, 4,
           "triangles.obj could not be loaded: it draws more than 3 triangles, the most a model of "
           "its size may draw."},
      });
}

// A line: our reader hands the file to Assimp.
constexpr const char* kHandedOver =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
    "o A\nf 1 2 3 4\n"
    "o B\nusemtl red\nf 1 2 3\nusemtl blue\nf 1 3 4\n"
    "o C\nl 1 2\n";

TEST(ObjWorkBudgetTest, FilesHandedToAssimpChargeNodesElementsAndTriangles) {
  ASSERT_FALSE(readByOurReader(kHandedOver));
  testing::expectReaderCharges(
      orvanel::import::obj::readObj,
      {
          {"nodes", "nodes.obj", kHandedOver, Measure::nodes, 3,
           "nodes.obj could not be loaded: it has more than 2 nodes, the most a model of its size "
           "may have."},
          // A, B in two materials, C.
          {"elements", "elements.obj", kHandedOver, Measure::elements, 4,
           "elements.obj could not be loaded: it has more than 3 geometry elements, the most a "
           "model of its size may have."},
          {"triangles", "triangles.obj", kHandedOver, Measure::triangles, 5,
           "triangles.obj could not be loaded: it draws more than 4 triangles, the most a model of "
           "its size may draw."},
      });
}

}  // namespace
}  // namespace orvanel
