// The USD reader charges the work budget for what it builds and reads: a node per prim drawn
// and per instance, the instances of a point instancer, the elements and triangles (points
// count one each) of every mesh, points prim and primitive shape, and the text of every layer.
#include <gtest/gtest.h>

#include <string>

#include "import/usd/usd_reader.h"
#include "reader_budget_probe.h"

namespace orvanel {
namespace {

using Measure = memory::WorkBudget::Measure;

// A quad and a triangle.
constexpr const char* kMesh = R"(    def Mesh "Mesh" {
        point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
        int[] faceVertexCounts = [4, 3]
        int[] faceVertexIndices = [0, 1, 2, 3, 0, 2, 3]
    }
)";

// Two points.
constexpr const char* kPoints = R"(    def Points "Dots" {
        point3f[] points = [(0, 0, 0), (1, 0, 0)]
    }
)";

// Three instances of a cube.
constexpr const char* kInstancer = R"(#usda 1.0
def PointInstancer "Field" {
    rel prototypes = </Field/Box>
    point3f[] positions = [(0, 0, 0), (2, 0, 0), (4, 0, 0)]
    int[] protoIndices = [0, 0, 0]
    def Cube "Box" {}
}
)";

TEST(UsdWorkBudgetTest, NodesInstancesElementsTrianglesAndLayersAreCharged) {
  const std::string tree =
      "#usda 1.0\ndef Xform \"Root\" {\n    def Cube \"A\" {}\n"
      "    def Xform \"B\" {\n        def Sphere \"C\" {}\n    }\n    def Material \"M\" {}\n}\n";
  const std::string drawn = std::string("#usda 1.0\ndef Xform \"Root\" {\n") + kMesh + kPoints +
                            "    def Cube \"Box\" {}\n}\n";
  const std::string root = "#usda 1.0\n(\n    subLayers = [@layer.usda@]\n)\n";
  const std::string layer = std::string("#usda 1.0\ndef Xform \"Root\" {\n") + kMesh + "}\n";
  testing::expectReaderCharges(
      orvanel::import::usd::readUsd,
      {
          // Root, A, B and C; a material makes no node.
          {"nodes", "nodes.usda", tree, Measure::nodes, 4,
           "nodes.usda could not be loaded: it has more than 3 nodes, the most a model of its "
           "size may have."},
          // The instancer, its prototype, and each instance with its copy of the cube.
          {"instanced nodes", "field.usda", kInstancer, Measure::nodes, 8,
           "field.usda could not be loaded: it has more than 7 nodes, the most a model of its "
           "size may have."},
          {"instances", "instances.usda", kInstancer, Measure::instances, 3,
           "instances.usda could not be loaded: it places more than 2 instances, the most a model "
           "of its size may place."},
          // The mesh, the points and the cube.
          {"elements", "elements.usda", drawn, Measure::elements, 3,
           "elements.usda could not be loaded: it has more than 2 geometry elements, the most a "
           "model of its size may have."},
          // Three of the mesh, two points, twelve of the cube.
          {"triangles", "triangles.usda", drawn, Measure::triangles, 17,
           "triangles.usda could not be loaded: it draws more than 16 triangles, the most a model "
           "of its size may draw."},
          {"layer text",
           "root.usda",
           root,
           Measure::decodedBytes,
           root.size() + layer.size(),
           "root.usda could not be loaded: its layers decode to more than 0 MiB, the most a model "
           "of its size may use.",
           {{"layer.usda", layer}}},
      });
}

}  // namespace
}  // namespace orvanel
