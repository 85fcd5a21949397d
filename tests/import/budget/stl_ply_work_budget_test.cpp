// The STL and PLY readers charge the work budget for what they build: a node and an element per
// solid (STL) or per file (PLY), and the triangles (points count one each) they draw.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "import/ply/ply_reader.h"
#include "import/stl/stl_reader.h"
#include "reader_budget_probe.h"
#include "support/ply_box_writer.h"

namespace orvanel {
namespace {

using Measure = memory::WorkBudget::Measure;

// One ASCII facet of the triangle (0 0 0) (1 0 0) (0 1 0); solid() repeats it.
constexpr const char* kFacet =
    "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\n"
    "endfacet\n";

// Builds an ASCII solid called `name` with `facets` copies of kFacet. With 0 facets the solid has
// no geometry, which the test expects to cost nothing.
std::string solid(const std::string& name, int facets) {
  std::string text = "solid " + name + "\n";
  for (int i = 0; i < facets; ++i) {
    text += kFacet;
  }
  return text + "endsolid " + name + "\n";
}

// A binary STL of `facets` facets, each the triangle (0 0 0) (1 0 0) (0 1 0).
std::string binaryStl(std::uint32_t facets) {
  // An 80-byte header of spaces, followed by the facet count's four bytes in the order the host
  // stores them.
  std::string bytes(80, ' ');
  bytes.append(reinterpret_cast<const char*>(&facets), 4);
  // Each record is the normal (0 0 1) and three corners: 12 floats, or 48 bytes. A 2-byte
  // attribute field of zeros follows, so each facet takes 50 bytes.
  const float record[12] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
  for (std::uint32_t i = 0; i < facets; ++i) {
    bytes.append(reinterpret_cast<const char*>(record), sizeof record);
    bytes.append(2, '\0');
  }
  return bytes;
}

TEST(StlWorkBudgetTest, EverySolidChargesANodeAnElementAndItsTriangles) {
  // Three solids of one, two and one facets; one without facets makes nothing.
  const std::string solids = solid("a", 1) + solid("b", 2) + solid("empty", 0) + solid("c", 1);
  // The text solids a, b and c each make one node and one element, 3 of each, and draw 1 + 2 + 1 =
  // 4 triangles. The binary file of 5 facets makes one node and 5 triangles.
  testing::expectReaderCharges(
      orvanel::import::stl::readStl,
      {
          {"text nodes", "nodes.stl", solids, Measure::nodes, 3,
           "nodes.stl could not be loaded: it has more than 2 nodes, the most a model of its size "
           "may have."},
          {"text elements", "elements.stl", solids, Measure::elements, 3,
           "elements.stl could not be loaded: it has more than 2 geometry elements, the most a "
           "model of its size may have."},
          {"text triangles", "triangles.stl", solids, Measure::triangles, 4,
           "triangles.stl could not be loaded: it draws more than 3 triangles, the most a model "
           "of its size may draw."},
          {"binary nodes", "binary.stl", binaryStl(5), Measure::nodes, 1,
           "binary.stl could not be loaded: it has more than 0 nodes, the most a model of its "
           "size may have."},
          {"binary triangles", "binary.stl", binaryStl(5), Measure::triangles, 5,
           "binary.stl could not be loaded: it draws more than 4 triangles, the most a model of "
           "its size may draw."},
      });
}

// A little-endian binary PLY of four vertices and one face of all four.
std::string binaryPly() {
  // The header declares four vertices with float x, y and z, and one face whose index list has a
  // uchar count followed by int indices.
  std::string bytes =
      "ply\nformat binary_little_endian 1.0\nelement vertex 4\nproperty float x\n"
      "property float y\nproperty float z\nelement face 1\n"
      "property list uchar int vertex_indices\nend_header\n";
  // Twelve floats: the quad's four corners, 48 bytes placed right after the header.
  const float corners[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  bytes.append(reinterpret_cast<const char*>(corners), sizeof corners);
  // The uchar count: four indices follow.
  bytes.push_back('\4');
  // The four int32 corners of one quad, which the reader charges as 2 triangles.
  const std::int32_t face[4] = {0, 1, 2, 3};
  bytes.append(reinterpret_cast<const char*>(face), sizeof face);
  return bytes;
}

TEST(PlyWorkBudgetTest, TheFileChargesANodeAnElementAndItsTrianglesOrPoints) {
  const std::string points =
      "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
      "property float z\nend_header\n0 0 0\n1 0 0\n0 1 0\n";
  // plyBox is six quads, so it draws 12 triangles. The points file has vertices but no face
  // element, and its 3 points are charged as 3 triangles.
  testing::expectReaderCharges(
      orvanel::import::ply::readPly,
      {
          {"nodes", "nodes.ply", testing::plyBox(), Measure::nodes, 1,
           "nodes.ply could not be loaded: it has more than 0 nodes, the most a model of its size "
           "may have."},
          {"elements", "elements.ply", testing::plyBox(), Measure::elements, 1,
           "elements.ply could not be loaded: it has more than 0 geometry elements, the most a "
           "model of its size may have."},
          // Six quads.
          {"text triangles", "box.ply", testing::plyBox(), Measure::triangles, 12,
           "box.ply could not be loaded: it draws more than 11 triangles, the most a model of its "
           "size may draw."},
          {"binary triangles", "quad.ply", binaryPly(), Measure::triangles, 2,
           "quad.ply could not be loaded: it draws more than 1 triangles, the most a model of its "
           "size may draw."},
          {"points", "points.ply", points, Measure::triangles, 3,
           "points.ply could not be loaded: it draws more than 2 triangles, the most a model of "
           "its size may draw."},
      });
}

}  // namespace
}  // namespace orvanel
