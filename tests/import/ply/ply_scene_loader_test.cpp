/*
 * Tests loadPlyScene by writing PLY files into a temporary directory and comparing the resulting
 * scene with expected flat arrays. Helpers turn lists of typed values into ascii, little-endian or
 * big-endian files through plyFile, appendValue and appendBinary. meshOf then reads the single
 * node's geometry sources back into a Mesh. The tests check that every encoding gives the same
 * arrays, how normals, triangulation and empty results come out, how a point cloud and the default
 * material look, and the exact reason text of each failure. They also check that the built
 * executable ends quickly on a header with no end.
 */
#include "import/ply/ply_scene_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "import/ply/ply_load_error.h"
#include "platform/scene/geometry.h"
#include "support/executable_run.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import::ply {
namespace {

using Floats = std::vector<float>;
using Indices = std::vector<std::uint32_t>;

// One value of a record and the PLY type it is stored as.
struct Typed {
  // The PLY type name as written in the header; appendValue chooses the binary writer by it.
  std::string type;
  double value;
};
using Record = std::vector<Typed>;

// The three encodings the helpers can write; formatName gives the header word for each.
enum class Encoding { ascii, little, big };

const char* formatName(Encoding encoding) {
  switch (encoding) {
    case Encoding::ascii:
      return "ascii";
    case Encoding::little:
      return "binary_little_endian";
    case Encoding::big:
      return "binary_big_endian";
  }
  // Reached only for a value outside the three enumerators.
  return "";
}

// Copies the value's bytes in host order and reverses them for big endian. The result therefore
// matches the declared byte order only on a little-endian host.
template <typename T>
void appendBinary(std::string& out, double value, bool bigEndian) {
  // The narrowing cast decides the stored value: 65535 fits a uint16 exactly, and -1 becomes a
  // negative int32.
  const T typed = static_cast<T>(value);
  char bytes[sizeof(T)];
  std::memcpy(bytes, &typed, sizeof(T));
  if (bigEndian) {
    std::reverse(bytes, bytes + sizeof(T));
  }
  out.append(bytes, sizeof(T));
}

void appendValue(std::string& out, const Typed& typed, Encoding encoding) {
  if (encoding == Encoding::ascii) {
    // std::to_string writes six decimals, so 0.5 becomes "0.500000". Integer types are rewritten
    // without a fraction, so 255 becomes "255". Every value is followed by a space, which leaves a
    // trailing space on each line.
    std::string text = std::to_string(typed.value);
    if (typed.type != "float" && typed.type != "double") {
      text = std::to_string(static_cast<long long>(typed.value));
    }
    out += text + " ";
    return;
  }
  const bool big = encoding == Encoding::big;
  if (typed.type == "uchar") {
    appendBinary<std::uint8_t>(out, typed.value, big);
  } else if (typed.type == "ushort") {
    appendBinary<std::uint16_t>(out, typed.value, big);
  } else if (typed.type == "int") {
    appendBinary<std::int32_t>(out, typed.value, big);
  } else if (typed.type == "uint") {
    appendBinary<std::uint32_t>(out, typed.value, big);
  } else if (typed.type == "float") {
    appendBinary<float>(out, typed.value, big);
  } else if (typed.type == "double") {
    appendBinary<double>(out, typed.value, big);
  } else {
    // The test is marked failed but keeps going, so the file then lacks that value's bytes.
    ADD_FAILURE() << "no writer for " << typed.type;
  }
}

// A PLY file: the header lines between the format line and end_header, then the records.
std::string plyFile(Encoding encoding, const std::string& headerLines,
                    const std::vector<Record>& records) {
  // Records follow end_header directly. In ascii each record takes one line, while binary records
  // are joined with no separator.
  std::string out =
      std::string("ply\nformat ") + formatName(encoding) + " 1.0\n" + headerLines + "end_header\n";
  for (const Record& record : records) {
    for (const Typed& value : record) {
      appendValue(out, value, encoding);
    }
    if (encoding == Encoding::ascii) {
      out += "\n";
    }
  }
  return out;
}

// Vertex properties in an unusual order and of mixed types, a list among them, an element
// that is skipped, and a face property besides the index list.
const std::string kMixedHeader =
    "comment made by hand\n"
    "written by a tool that leaves out the comment keyword\n"
    "element vertex 5\n"
    "property uchar red\n"
    "property double x\n"
    "property float y\n"
    "property float z\n"
    "property list uchar int extra\n"
    "property ushort green\n"
    "property float s\n"
    "property float t\n"
    "property uchar blue\n"
    "element edge 1\n"
    "property int a\n"
    "property int b\n"
    "element face 3\n"
    "property uchar flags\n"
    "property list uchar uint vertex_indices\n";

// Values are given in header order. The extra list always holds the count 2 followed by 7 and 8,
// so the loader must read past it to reach green, s, t and blue.
Record vertex(double red, double x, double y, double z, double green, double s, double t,
              double blue) {
  return {{"uchar", red}, {"double", x},     {"float", y}, {"float", z}, {"uchar", 2},   {"int", 7},
          {"int", 8},     {"ushort", green}, {"float", s}, {"float", t}, {"uchar", blue}};
}

// Five vertices come first, then one edge record of two ints that must be skipped. Three faces
// follow, each a flags byte and then a corner count with its uint indices.
const std::vector<Record> kMixedRecords = {
    vertex(255, 0, 0, 0, 0, 0, 0, 0),
    vertex(0, 1, 0, 0, 65535, 1, 0, 0),
    vertex(0, 0, 1, 0, 0, 0, 1, 51),
    vertex(0, 1, 1, 0, 0, 1, 1, 0),
    vertex(0, 0, 1, 0, 0, 0.5, 0.25, 255),
    {{"int", 0}, {"int", 1}},
    {{"uchar", 7}, {"uchar", 3}, {"uint", 0}, {"uint", 1}, {"uint", 2}},
    {{"uchar", 0}, {"uchar", 4}, {"uint", 0}, {"uint", 1}, {"uint", 3}, {"uint", 4}},
    {{"uchar", 1}, {"uchar", 2}, {"uint", 2}, {"uint", 3}},  // two corners: no area
};

// Each array is empty when the geometry has no source of that kind.
struct Mesh {
  Floats positions, normals, colors, texcoords;
  Indices indices;
};

// Reports when the root does not hold exactly one child, and returns an empty Mesh when it holds
// none. Otherwise it reads the first node.
Mesh meshOf(const sg::Scene& scene) {
  Mesh mesh;
  const auto& children = scene.rootNode()->children();
  EXPECT_EQ(children.size(), 1u);
  if (children.empty()) {
    return mesh;
  }
  const auto geometry = children.front()->geometry();
  const auto data = [&](sg::GeometrySemantic semantic) {
    const auto source = geometry->firstSource(semantic);
    // The source's values are copied element by element into floats, so the expected arrays can be
    // compared with EXPECT_EQ.
    return source ? Floats(source->data().begin(), source->data().end()) : Floats{};
  };
  mesh.positions = data(sg::GeometrySemantic::vertex);
  mesh.normals = data(sg::GeometrySemantic::normal);
  mesh.colors = data(sg::GeometrySemantic::color);
  mesh.texcoords = data(sg::GeometrySemantic::texcoord);
  // Only the first element's indices are compared; at(0) throws if the geometry has no element.
  const auto indices = geometry->elements().at(0)->indices();
  mesh.indices.assign(indices.begin(), indices.end());
  return mesh;
}

// Traced expectations for the mixed records. Colours: red 255 gives 1; ushort green 65535 gives 1;
// blue 51 gives 0.2, since 51 / 255 = 0.2. Texture t becomes 1 - t, so (0.5, 0.25) gives (0.5,
// 0.75). The quad 0, 1, 3, 4 becomes 0, 1, 3 and 0, 3, 4. The two-corner face adds nothing.
TEST(PlySceneLoaderTest, ReadsEveryEncodingIntoTheSameArrays) {
  const Mesh expected{{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 1, 0},
                      // Generated: every triangle faces +Z; vertices 2 and 4 share a position.
                      {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1},
                      {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0.2f, 1, 0, 0, 0, 1, 0, 0, 1, 1},
                      // t flipped.
                      {0, 1, 1, 1, 0, 0, 1, 0, 0.5f, 0.75f},
                      // The file's indexing; the quad cut from its first corner.
                      {0, 1, 2, 0, 1, 3, 0, 3, 4}};
  const testing::TemporaryTestDirectory folder;
  for (const Encoding encoding : {Encoding::ascii, Encoding::little, Encoding::big}) {
    // Labels any failure with the encoding that produced it.
    SCOPED_TRACE(formatName(encoding));
    const auto file = folder.writeFile("model.ply", plyFile(encoding, kMixedHeader, kMixedRecords));
    const Mesh mesh = meshOf(*loadPlyScene(file, {}).scene);
    EXPECT_EQ(mesh.positions, expected.positions);
    EXPECT_EQ(mesh.normals, expected.normals);
    EXPECT_EQ(mesh.colors, expected.colors);
    EXPECT_EQ(mesh.texcoords, expected.texcoords);
    EXPECT_EQ(mesh.indices, expected.indices);
  }
}

TEST(PlySceneLoaderTest, NormalsFacesAndOutcomes) {
  struct Case {
    const char* name;
    std::string contents;
    // A case without an expected mesh expects the root to have no children at all.
    std::optional<Mesh> expected;  // nothing: a scene without nodes
  };
  const std::string triangleVertices =
      "element vertex 4\nproperty float x\nproperty float y\nproperty float z\n";
  // First case: the first vertex line reads nz=1, x=y=z=0, nx=0.5, ny=0, which gives the normal
  // (0.5, 0, 1) as stored. The file's index order 2, 1, 0 is kept.
  const Case cases[] = {
      {"normals of the file kept, in any property order",
       "ply\nformat ascii 1.0\nelement vertex 3\nproperty float nz\nproperty float x\n"
       "property float y\nproperty float z\nproperty float nx\nproperty float ny\n"
       "element face 1\nproperty list uchar int vertex_index\nend_header\n"
       "1 0 0 0 0.5 0\n1 1 0 0 0 0\n1 0 1 0 0 0.5\n3 2 1 0\n",
       Mesh{{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0.5f, 0, 1, 0, 0, 1, 0, 0.5f, 1}, {}, {}, {2, 1, 0}}},
      {"a vertex two triangles share takes the last one's normal",
       "ply\nformat ascii 1.0\n" + triangleVertices +
           "element face 2\nproperty list uchar int vertex_indices\nend_header\n"
           "0 0 0\n1 0 0\n0 1 0\n0 0 1\n3 0 1 2\n3 0 3 1\n",
       Mesh{{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1},
            {0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0},
            {},
            {},
            {0, 1, 2, 0, 3, 1}}},
      {"faces before vertices, a pentagon cut into a fan",
       "ply\nformat ascii 1.0\nelement face 1\nproperty list uchar int vertex_indices\n"
       "element vertex 5\nproperty float x\nproperty float y\nproperty float z\n"
       "property float nx\nproperty float ny\nproperty float nz\nend_header\n"
       "5 0 1 2 3 4\n0 0 0 0 0 1\n1 0 0 0 0 1\n1 1 0 0 0 1\n0.5 2 0 0 0 1\n0 1 0 0 0 1\n",
       Mesh{{0, 0, 0, 1, 0, 0, 1, 1, 0, 0.5f, 2, 0, 0, 1, 0},
            {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1},
            {},
            {},
            {0, 1, 2, 0, 2, 3, 0, 3, 4}}},
      {"a concave quad cut from its concave corner",
       "ply\nformat ascii 1.0\n" + triangleVertices +
           "property float nx\nproperty float ny\nproperty float nz\n"
           "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
           "0 0 0 0 0 1\n2 0 0 0 0 1\n0.5 0.5 0 0 0 1\n0 2 0 0 0 1\n4 0 1 2 3\n",
       Mesh{{0, 0, 0, 2, 0, 0, 0.5f, 0.5f, 0, 0, 2, 0},
            {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1},
            {},
            {},
            {2, 3, 0, 2, 0, 1}}},
      {"vertices without faces are a point cloud (its element lists no indices)",
       "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nproperty float y\n"
       "property float z\nelement face 0\nproperty list uchar int vertex_indices\nend_header\n"
       "0 0 0\n1 1 1\n",
       Mesh{{0, 0, 0, 1, 1, 1}, {}, {}, {}, {}}},
      {"nor does one whose vertices have no coordinates",
       "ply\nformat ascii 1.0\nelement vertex 2\nproperty float nx\nend_header\n0\n1\n",
       std::nullopt},
      {"a file without vertices has nothing to show",
       "ply\nformat ascii 1.0\nelement vertex 0\nproperty float x\nproperty float y\n"
       "property float z\nend_header\n",
       std::nullopt},
      {"faces of fewer than three corners only",
       "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nproperty float y\n"
       "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
       "0 0 0\n1 1 1\n2 0 1\n",
       std::nullopt},
  };
  const testing::TemporaryTestDirectory folder;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const auto scene = loadPlyScene(folder.writeFile("model.ply", test.contents), {}).scene;
    if (!test.expected) {
      EXPECT_TRUE(scene->rootNode()->children().empty());
      continue;
    }
    const Mesh mesh = meshOf(*scene);
    EXPECT_EQ(mesh.positions, test.expected->positions);
    EXPECT_EQ(mesh.normals, test.expected->normals);
    // Colours and texture coordinates are not compared in these cases.
    EXPECT_EQ(mesh.indices, test.expected->indices);
  }
}

TEST(PlySceneLoaderTest, APointCloudIsDrawnAsVisiblePointsInItsColours) {
  const testing::TemporaryTestDirectory folder;
  const auto file = folder.writeFile(
      "cloud.ply",
      plyFile(
          Encoding::little,
          "element vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
          "property uchar red\nproperty uchar green\nproperty uchar blue\n",
          {{{"float", 0}, {"float", 0}, {"float", 0}, {"uchar", 255}, {"uchar", 0}, {"uchar", 0}},
           {{"float", 1}, {"float", 0}, {"float", 0}, {"uchar", 0}, {"uchar", 255}, {"uchar", 0}},
           {{"float", 0},
            {"float", 1},
            {"float", 0},
            {"uchar", 0},
            {"uchar", 0},
            {"uchar", 255}}}));
  const auto scene = loadPlyScene(file, {}).scene;
  const Mesh mesh = meshOf(*scene);
  // Each uchar 255 channel becomes 1 and alpha is 1, giving one RGBA group per point.
  EXPECT_EQ(mesh.colors, (Floats{1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1}));
  EXPECT_TRUE(mesh.normals.empty());
  const auto& element = *scene->rootNode()->children().at(0)->geometry()->elements().at(0);
  // With no faces the geometry is a single point element, with one primitive per vertex.
  EXPECT_EQ(element.primitiveType(), sg::PrimitiveType::point);
  EXPECT_EQ(element.primitiveCount(), 3u);
  // Wider than the one pixel a point is by default: a cloud must show at 1024 x 1024.
  EXPECT_GE(element.pointSize(), 3.0);
  EXPECT_GE(element.minimumPointScreenSpaceRadius() * 2, 2.0);
}

TEST(PlySceneLoaderTest, IsDrawnDoubleSidedWithAWhiteLambertMaterial) {
  const testing::TemporaryTestDirectory folder;
  const auto file =
      folder.writeFile("model.ply", plyFile(Encoding::ascii, kMixedHeader, kMixedRecords));
  const auto scene = loadPlyScene(file, {}).scene;
  const auto& node = scene->rootNode()->children().at(0);
  // The loader leaves the node without a name.
  EXPECT_FALSE(node->name());
  const auto material = node->geometry()->materials().at(0);
  EXPECT_EQ(material->lightingModel, sg::LightingModel::lambert);
  EXPECT_TRUE(material->isDoubleSided);
  ASSERT_TRUE(material->diffuse.color());
  EXPECT_EQ(*material->diffuse.color(), sg::Color::white());
}

TEST(PlySceneLoaderTest, DamagedFilesFailWithTheirReason) {
  struct Case {
    const char* name;
    std::string contents;
    std::string reason;
  };
  const std::string xyz = "property float x\nproperty float y\nproperty float z\n";
  std::string hugeCount = "ply\nformat binary_little_endian 1.0\nelement vertex 1000000000\n" +
                          xyz + "end_header\n" + std::string(12, '\0');
  // The face declares 3 corners, but only one uint follows before the data ends.
  std::string cutFace = plyFile(
      Encoding::little,
      "element vertex 3\n" + xyz + "element face 1\nproperty list uchar uint vertex_indices\n",
      {{{"float", 0}, {"float", 0}, {"float", 0}},
       {{"float", 1}, {"float", 0}, {"float", 0}},
       {{"float", 0}, {"float", 1}, {"float", 0}},
       {{"uchar", 3}, {"uint", 0}}});
  // Binary faces over three vertices: a list of `corners` (3) with the given indices.
  const auto binaryFace = [&xyz](Encoding encoding, const char* type, Record face) {
    return plyFile(encoding,
                   "element vertex 3\n" + xyz + "element face 1\nproperty list uchar " + type +
                       " vertex_indices\n",
                   {{{"float", 0}, {"float", 0}, {"float", 0}},
                    {{"float", 1}, {"float", 0}, {"float", 0}},
                    {{"float", 0}, {"float", 1}, {"float", 0}},
                    face});
  };
  // In the third case the expected reason names vertex 7, not the short file. So the out-of-range
  // index must be reported as soon as it is read, before the missing bytes.
  const Case cases[] = {
      {"a binary index beyond the vertices",
       binaryFace(Encoding::big, "uint", {{"uchar", 3}, {"uint", 0}, {"uint", 1}, {"uint", 9}}),
       "a face names vertex 9 of 3"},
      {"a binary negative index",
       binaryFace(Encoding::little, "int", {{"uchar", 3}, {"int", 0}, {"int", -1}, {"int", 2}}),
       "a vertex index is not a whole number that is at least 0"},
      {"a binary list cut short after an index beyond the vertices",
       binaryFace(Encoding::little, "uint", {{"uchar", 3}, {"uint", 7}}),
       "a face names vertex 7 of 3"},
      {"a header without end_header", "ply\nformat ascii 1.0\nelement vertex 1\n" + xyz,
       "its header does not end with an \"end_header\" line"},
      {"records where the header should go on",
       "ply\nformat ascii 1.0\nelement vertex 1\n" + xyz + "0 0 0\n",
       "its header does not end with an \"end_header\" line"},
      {"megabytes of binary bytes after the first line", "ply\n" + std::string(3 << 20, '\x7f'),
       "its header does not end with an \"end_header\" line"},
      {"not a PLY file", "solid x\n", "it does not begin with a \"ply\" line"},
      {"an unknown format", "ply\nformat binary_middle_endian 1.0\nend_header\n",
       "its format \"binary_middle_endian\" is not known"},
      {"an unknown type",
       "ply\nformat ascii 1.0\nelement vertex 1\nproperty float128 x\nend_header\n",
       "has the type \"float128\", which is not known"},
      {"a property before any element", "ply\nformat ascii 1.0\nproperty float x\nend_header\n",
       "a property comes before any element"},
      {"a count far beyond the bytes present", hugeCount,
       "declares 1000000000 records but the file is too short for them"},
      {"a face cut short", cutFace, "the file ends inside its elements"},
      {"an index beyond the vertices",
       "ply\nformat ascii 1.0\nelement vertex 3\n" + xyz +
           "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
           "0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n",
       "a face names vertex 7 of 3"},
      {"a negative index",
       "ply\nformat ascii 1.0\nelement vertex 3\n" + xyz +
           "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
           "0 0 0\n1 0 0\n0 1 0\n3 0 -1 2\n",
       "a vertex index is not a whole number that is at least 0"},
      {"a word that is not a number",
       "ply\nformat ascii 1.0\nelement vertex 1\n" + xyz + "end_header\n0 zero 0\n",
       "\"zero\" is not a number"},
  };
  const testing::TemporaryTestDirectory folder;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const auto file = folder.writeFile("broken.ply", test.contents);
    try {
      loadPlyScene(file, {});
      // Returning normally counts as a failure; every case must throw PlyLoadError.
      ADD_FAILURE() << "no error";
    } catch (const PlyLoadError& error) {
      // Each description names the file only by its file name, contains the case's reason and ends
      // with a full stop.
      EXPECT_NE(error.description().find("The PLY file broken.ply could not be read: "),
                std::string::npos)
          << error.description();
      EXPECT_NE(error.description().find(test.reason), std::string::npos) << error.description();
      EXPECT_EQ(error.description().back(), '.');
    }
  }
}

// The executable runs with TMPDIR inside the test folder. The 30-second timeout fails a run that
// hangs on a header that never ends.
TEST(PlySceneLoaderTest, TheExecutableRefusesAHeaderWithoutEndHeaderAtOnce) {
  const testing::TemporaryTestDirectory folder;
  const auto model = folder.writeFile(
      "unended.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n");
  testing::ExecutableRunOptions options;
  options.environment = {{"TMPDIR", folder.makeFolder("tmp").string()}};
  options.timeout = std::chrono::seconds(30);
  const testing::ExecutableRun run = testing::runExecutable(
      ORVANEL_EXECUTABLE, {model.string(), "--output", (folder.path() / "out.png").string()},
      options);
  ASSERT_FALSE(run.timedOut);
  // Exit status 1 and the German message on standard error are required. The output picture must
  // not be created.
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.standardError.find(
                "unended.ply wurde gelesen, enth\xC3\xA4lt aber keine darstellbare 3D-Geometrie."),
            std::string::npos)
      << run.standardError;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "out.png"));
}

}  // namespace
}  // namespace orvanel::import::ply
