// The glTF reader charges the work budget for what it builds: a node per glTF node and per
// primitive of a mesh of several, an element and its triangles per primitive (once, however
// many nodes show it).
#include <gtest/gtest.h>

#include <string>

#include "import/gltf/gltf_reader.h"
#include "reader_budget_probe.h"
#include "support/gltf_document_builder.h"

namespace orvanel {
namespace {

using Measure = memory::WorkBudget::Measure;
using testing::GltfDocumentBuilder;

// A mesh of two triangles over four corners and a primitive of two lines (one each), shown by
// `nodes` nodes; `extraPrimitives` more primitives of the two triangles join the mesh.
GltfDocumentBuilder sharedMesh(int nodes, int extraPrimitives = 0) {
  GltfDocumentBuilder builder;
  const int corners = builder.addFloats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, "VEC3");
  const int quad = builder.addIndices({0, 1, 2, 0, 2, 3});
  const int mesh = builder.addMesh(corners, quad);
  auto& primitives = builder.manifest()["meshes"][mesh]["primitives"];
  primitives.push_back({{"attributes", {{"POSITION", corners}}}, {"mode", 1}});
  for (int i = 0; i < extraPrimitives; ++i) {
    primitives.push_back({{"attributes", {{"POSITION", corners}}}, {"indices", quad}});
  }
  std::vector<int> roots;
  for (int i = 0; i < nodes; ++i) {
    roots.push_back(builder.addNode({{"mesh", mesh}}));
  }
  builder.setScene(roots);
  return builder;
}

// One node showing a mesh of two primitives (a child node each), with two empty children.
std::string nodeTree() {
  GltfDocumentBuilder builder = sharedMesh(0);
  const int a = builder.addNode(nlohmann::json::object());
  const int b = builder.addNode(nlohmann::json::object());
  builder.setScene({builder.addNode({{"mesh", 0}, {"children", {a, b}}})});
  return builder.glb();
}

TEST(GltfWorkBudgetTest, NodesElementsAndTrianglesAreChargedAsTheSceneIsBuilt) {
  testing::expectReaderCharges(
      orvanel::import::gltf::readGltf,
      {
          // Three glTF nodes, two primitive nodes.
          {"nodes", "nodes.glb", nodeTree(), Measure::nodes, 5,
           "nodes.glb could not be loaded: it has more than 4 nodes, the most a model of its "
           "size may have."},
          // Four primitives, charged once for the three nodes that show them.
          {"elements", "elements.gltf", sharedMesh(3, 2).gltfWithDataUri(), Measure::elements, 4,
           "elements.gltf could not be loaded: it has more than 3 geometry elements, the most a "
           "model of its size may have."},
          // Two triangles and two lines, charged once for the two nodes that show them.
          {"triangles", "triangles.glb", sharedMesh(2).glb(), Measure::triangles, 4,
           "triangles.glb could not be loaded: it draws more than 3 triangles, the most a model "
           "of its size may draw."},
      });
}

}  // namespace
}  // namespace orvanel
