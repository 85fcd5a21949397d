// The SCN reader charges the work budget a node for every node it decodes, and for every node
// of a referenced scene each time a reference node brings it in. (Its geometry is bounded by the
// bytes its archives may expand to; the elements and triangles a scene draws are checked once it
// is built: scene_work_budget_test.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/scn/scn_reader.h"
#include "reader_budget_probe.h"
#include "support/scn_archive_writer.h"

namespace orvanel {
namespace {

using Measure = memory::WorkBudget::Measure;
using testing::KeyedArchiveWriter;
using testing::PlistUid;

std::string text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// Two top nodes, the second with a child.
std::string nodeTree() {
  KeyedArchiveWriter archive(KeyedArchiveWriter::Form::sceneKeyedArchiver);
  const PlistUid child = testing::archiveNode(archive, "child", {});
  return text(testing::archiveScene(archive, {testing::archiveNode(archive, "a", {}),
                                              testing::archiveNode(archive, "b", {}, {child})}));
}

// Two reference nodes that bring in the scene of cube.scn (one node) each.
std::string twoReferences() {
  KeyedArchiveWriter archive(KeyedArchiveWriter::Form::keyedArchiver);
  std::vector<PlistUid> nodes;
  for (const char* name : {"first", "second"}) {
    const PlistUid url = archive.object(
        "NSURL", {{"NS.base", PlistUid{0}}, {"NS.relative", archive.value("cube.scn")}});
    nodes.push_back(
        testing::archiveNode(archive, name, {{"referenceURL", url}}, {}, "SCNReferenceNode"));
  }
  return text(testing::archiveScene(archive, nodes));
}

TEST(ScnWorkBudgetTest, DecodedAndReferencedNodesAreCharged) {
  testing::expectReaderCharges(
      orvanel::import::scn::readScn,
      {
          // The scene's root node and its three below.
          {"nodes", "nodes.scn", nodeTree(), Measure::nodes, 4,
           "nodes.scn could not be loaded: it has more than 3 nodes, the most a model of its size "
           "may have."},
          // The root and two reference nodes; cube.scn's root and cube, decoded once; the cube
          // again for each reference.
          {"referenced nodes",
           "main.scn",
           twoReferences(),
           Measure::nodes,
           7,
           "main.scn could not be loaded: it has more than 6 nodes, the most a model of its size "
           "may have.",
           {{"cube.scn", text(testing::scnCubeArchive(KeyedArchiveWriter::Form::keyedArchiver))}}},
      });
}

}  // namespace
}  // namespace orvanel
