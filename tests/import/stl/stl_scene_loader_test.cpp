/*
 * Tests for loadStlScene, which turns a binary or ASCII STL file into a scene with one node per
 * solid. Each case builds the file's bytes in memory, writes them to a temporary folder, loads
 * them, and flattens each root child back into a Mesh for comparison with the expected values. The
 * cases check when stored normals are dropped, that the solids share one default material, the
 * wording of load errors, and that links and missing paths are refused.
 */
#include "import/stl/stl_scene_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <numeric>
#include <span>
#include <string>
#include <vector>

#include "import/stl/stl_load_error.h"
#include "platform/scene/geometry.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import::stl {
namespace {

using Floats = std::vector<float>;

struct Facet {
  Floats normal;   // 3
  Floats corners;  // 9
};

// A binary STL file: the 80-byte header, the count (`declared`, else the number of facets) and
// the records.
std::string binaryStl(const std::vector<Facet>& facets, std::string header = "binary",
                      std::optional<std::uint32_t> declared = std::nullopt) {
  // Pads with spaces, or cuts, to exactly 80 bytes: "binary" becomes six letters and 74 spaces.
  header.resize(80, ' ');
  std::string bytes = header;
  // `declared` overrides the real count so a test can claim more facets than it writes, such as
  // 100000000 for one.
  const std::uint32_t count = declared.value_or(static_cast<std::uint32_t>(facets.size()));
  bytes.append(reinterpret_cast<const char*>(&count), 4);
  for (const Facet& facet : facets) {
    // Each record is 50 bytes: 12 for three normal floats, 36 for nine corner floats and a
    // two-byte zero attribute. The normal must hold 3 floats and the corners 9.
    bytes.append(reinterpret_cast<const char*>(facet.normal.data()), 12);
    bytes.append(reinterpret_cast<const char*>(facet.corners.data()), 36);
    bytes.append(2, '\0');
  }
  return bytes;
}

// Corners (0,0,0), (1,0,0), (0,1,0) run counterclockwise seen from +z, so the face's own normal is
// (0,0,1), the same as the file normal.
const Facet kUpFacet{{0, 0, 1}, {0, 0, 0, 1, 0, 0, 0, 1, 0}};
// Its file normal is zero; the right-hand rule gives (0, 0, −1).
const Facet kZeroNormalFacet{{0, 0, 0}, {0, 0, 1, 0, 2, 1, 2, 0, 1}};

// The up facet's corners with the file normal `normal`.
Facet upCornersWith(Floats normal) {
  // Keeps the up facet's geometry so that a case varies only the file normal.
  return {std::move(normal), kUpFacet.corners};
}

// Three copies of the normal, one per corner.
Floats perCorner(const Floats& normal) {
  // For {0,0,1} this gives the nine floats 0,0,1,0,0,1,0,0,1, matching how the loader stores a
  // normal for each corner.
  Floats normals;
  for (int corner = 0; corner < 3; ++corner) {
    normals.insert(normals.end(), normal.begin(), normal.end());
  }
  return normals;
}

// Concatenates in order, so expected positions and normals line up facet by facet.
Floats joined(std::initializer_list<Floats> parts) {
  Floats all;
  for (const Floats& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// One node's geometry flattened. `name` is nullopt for a solid without a name, and `normals` is
// empty when the geometry has no normal source.
struct Mesh {
  std::optional<std::string> name;
  Floats positions;
  Floats normals;
  std::vector<std::uint32_t> indices;
};

// Returns one Mesh per root child, in the scene's order, and flags a missing geometry, a name that
// differs from the node's, or more than one element.
std::vector<Mesh> meshesOf(const sg::Scene& scene) {
  std::vector<Mesh> meshes;
  for (const auto& node : scene.rootNode()->children()) {
    const auto& geometry = node->geometry();
    EXPECT_TRUE(geometry);
    EXPECT_EQ(geometry->name, node->name());
    EXPECT_EQ(geometry->elements().size(), 1u);
    // Assumes every geometry has a vertex source.
    const auto positions = geometry->firstSource(sg::GeometrySemantic::vertex)->data();
    // No normals: every face is lit by its own, which the renderer works out from its corners.
    const auto normalSource = geometry->firstSource(sg::GeometrySemantic::normal);
    const auto normals = normalSource ? normalSource->data() : std::span<const float>();
    // Facets keep vertices of their own, drawn in order without stored indices.
    const sg::GeometryElement& element = *geometry->elements().front();
    EXPECT_TRUE(element.isSequential());
    std::vector<std::uint32_t> indices(element.indexCount());
    // Sequential elements have no index buffer, so indices 0..indexCount-1 stand in for them.
    // Expected index lists therefore just count corners: three per facet.
    std::iota(indices.begin(), indices.end(), 0u);
    meshes.push_back({node->name(), Floats(positions.begin(), positions.end()),
                      Floats(normals.begin(), normals.end()), std::move(indices)});
  }
  return meshes;
}

// Three solids. The empty middle one yields no node, so loading gives two. The third uses
// upper-case keywords, CRLF line ends, a whole facet on one line and an exponent (1.0e0). It has
// no name, so its node name is nullopt, and its zero normal is computed and then dropped.
const std::string kAsciiTwoSolids =
    "solid first one\n"
    "  facet normal 0 0 1\n    outer loop\n      vertex 0 0 0\n      vertex 1 0 0\n"
    "      vertex 0 1 0\n    endloop\n  endfacet\n"
    "endsolid first one\n"
    "solid empty\nendsolid empty\n"
    "SOLID\r\n FACET NORMAL 0 0 0 OUTER LOOP VERTEX 0 0 1 VERTEX 0 2 1 VERTEX 2 0 1.0e0\r\n"
    " ENDLOOP ENDFACET\r\n";  // no endsolid: the file just ends

TEST(StlSceneLoaderTest, ReadsBothKindsIntoOneNodePerSolid) {
  struct Case {
    const char* name;
    std::string contents;
    std::vector<Mesh> expected;
  };
  const Floats up = perCorner({0, 0, 1});
  const Floats down = perCorner({0, 0, -1});
  // Taken together, the binary cases place the tolerance for "along the face's normal" between
  // 0.06 and 0.11 degrees: atan(0.001) is about 0.057 degrees and atan(0.002) is about 0.115
  // degrees.
  const Case cases[] = {
      {"binary: normals along the faces' own or zero are left out, corners not joined",
       binaryStl({kUpFacet, kZeroNormalFacet, upCornersWith({0, 0, 2})}),
       {{std::nullopt,
         {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 1, 2, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0},
         {},
         {0, 1, 2, 3, 4, 5, 6, 7, 8}}}},
      {"binary: one normal off its face's (0.11 degrees) keeps every facet's file normal, the "
       "ones before it too, a zero one computed",
       binaryStl({upCornersWith({0, 0, 2}), kZeroNormalFacet, upCornersWith({0, 0.002f, 1}),
                  upCornersWith({0, 0, 3})}),
       {{std::nullopt,
         joined({kUpFacet.corners, kZeroNormalFacet.corners, kUpFacet.corners, kUpFacet.corners}),
         joined({perCorner({0, 0, 2}), down, perCorner({0, 0.002f, 1}), perCorner({0, 0, 3})}),
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}}},
      {"binary: a normal 0.06 degrees off its face's counts as the face's",
       binaryStl({upCornersWith({0, 0.001f, 1})}),
       {{std::nullopt, kUpFacet.corners, {}, {0, 1, 2}}}},
      {"binary: a normal turned away from its face keeps the normals",
       binaryStl({upCornersWith({0, 0, -1})}),
       {{std::nullopt, kUpFacet.corners, down, {0, 1, 2}}}},
      {"binary: a facet without area agrees with any normal (it is never drawn)",
       binaryStl({{{1, 0, 0}, {0, 0, 0, 1, 1, 1, 2, 2, 2}}}),
       {{std::nullopt, {0, 0, 0, 1, 1, 1, 2, 2, 2}, {}, {0, 1, 2}}}},
      {"binary whose header begins with \"solid\"",
       binaryStl({kUpFacet}, "solid by a CAD tool"),
       {{std::nullopt, kUpFacet.corners, {}, {0, 1, 2}}}},
      {"ASCII: named solids, an empty one left out, keywords in any case, no final endsolid",
       kAsciiTwoSolids,
       {{"first one", kUpFacet.corners, {}, {0, 1, 2}},
        {std::nullopt, kZeroNormalFacet.corners, {}, {0, 1, 2}}}},
      {"ASCII: a solid's normal off its face keeps that solid's normals only",
       "solid a\nfacet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 vertex 0 1 0 endloop "
       "endfacet\nfacet normal 0 1 0 outer loop vertex 0 0 0 vertex 1 0 0 vertex 0 1 0 endloop "
       "endfacet\nendsolid a\nsolid b\nfacet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 "
       "vertex 0 1 0 endloop endfacet\nendsolid b\n",
       {{"a",
         joined({kUpFacet.corners, kUpFacet.corners}),
         joined({up, perCorner({0, 1, 0})}),
         {0, 1, 2, 3, 4, 5}},
        {"b", kUpFacet.corners, {}, {0, 1, 2}}}},
      {"binary without facets", binaryStl({}), {}},
      {"ASCII without facets", "solid nothing\nendsolid nothing\n", {}},
  };
  // Every case writes to the same model.stl, replacing the previous case's file.
  const testing::TemporaryTestDirectory folder;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const auto file = folder.writeFile("model.stl", test.contents);
    // `{}` loads with default options.
    const import::SceneFileLoad loaded = loadStlScene(file, {});
    const std::vector<Mesh> meshes = meshesOf(*loaded.scene);
    // An ASSERT failure returns from the whole test, so the cases after a size mismatch are not
    // run.
    ASSERT_EQ(meshes.size(), test.expected.size());
    for (std::size_t i = 0; i < meshes.size(); ++i) {
      EXPECT_EQ(meshes[i].name, test.expected[i].name);
      EXPECT_EQ(meshes[i].positions, test.expected[i].positions);
      EXPECT_EQ(meshes[i].normals, test.expected[i].normals);
      EXPECT_EQ(meshes[i].indices, test.expected[i].indices);
    }
    // STL has no textures, so a load never reports texture notices.
    EXPECT_TRUE(loaded.textureNotices.empty());
  }
}

// Both solids come from kAsciiTwoSolids. EXPECT_EQ on the material handles requires one shared
// object, not two equal copies.
TEST(StlSceneLoaderTest, EverySolidSharesOneWhiteDefaultMaterial) {
  const testing::TemporaryTestDirectory folder;
  const import::SceneFileLoad loaded =
      loadStlScene(folder.writeFile("two.stl", kAsciiTwoSolids), {});
  const auto& nodes = loaded.scene->rootNode()->children();
  ASSERT_EQ(nodes.size(), 2u);
  const auto material = nodes[0]->geometry()->materials().at(0);
  EXPECT_EQ(nodes[1]->geometry()->materials().at(0), material);
  EXPECT_EQ(material->name, "DefaultMaterial");
  EXPECT_EQ(material->lightingModel, sg::LightingModel::blinn);
  // Checked first because both colours are dereferenced below.
  ASSERT_TRUE(material->diffuse.color() && material->specular.color());
  EXPECT_EQ(*material->diffuse.color(), sg::Color::white());
  EXPECT_EQ(*material->specular.color(), sg::Color::white());
}

TEST(StlSceneLoaderTest, DamagedFilesFailWithTheirReason) {
  struct Case {
    const char* name;
    std::string contents;
    std::string reason;
  };
  // Two records make 84 + 100 = 184 bytes. Cutting one byte leaves 183, and (183 - 84) / 50 = 1
  // whole record, which gives the "holds only 1" reason.
  std::string cutShort = binaryStl({kUpFacet, kUpFacet});
  cutShort.resize(cutShort.size() - 1);
  const Case cases[] = {
      {"a count far beyond the bytes present", binaryStl({kUpFacet}, "x", 100000000),
       "declares 100000000 triangles but holds only 1"},
      {"the last record cut short", cutShort, "declares 2 triangles but holds only 1"},
      {"shorter than a binary header", "not an STL file", "shorter than the 84 bytes"},
      {"a word that is not a number", "solid s\nfacet normal 0 0 1 outer loop vertex 0 0 zero",
       "\"zero\" is not a number"},
      {"a facet of two corners",
       "solid s\nfacet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 endloop endfacet",
       "\"vertex\" is missing before \"endloop\""},
      {"the file ends inside a facet", "solid s\nfacet normal 0 0 1 outer loop vertex 0 0",
       "the file ends inside a facet"},
      {"text after the last solid", "solid s\nendsolid s\nsomething else",
       "\"solid\" is missing before \"something\""},
  };
  const testing::TemporaryTestDirectory folder;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const auto file = folder.writeFile("broken.stl", test.contents);
    // A missing throw is reported here. An exception of another type escapes the loop and fails
    // the test.
    try {
      loadStlScene(file, {});
      ADD_FAILURE() << "no error";
    } catch (const StlLoadError& error) {
      // The message names the file by its name alone, and every reason is embedded in this one
      // sentence.
      EXPECT_NE(error.description().find("The STL file broken.stl could not be read: "),
                std::string::npos)
          << error.description();
      EXPECT_NE(error.description().find(test.reason), std::string::npos) << error.description();
      // Each description ends as a full sentence, with a period.
      EXPECT_EQ(error.description().back(), '.');
    }
  }
}

// The link points at a valid binary STL and is still rejected, so the check is on the path given,
// not on what it resolves to. A path that does not exist fails with the same error type.
TEST(StlSceneLoaderTest, RefusesALinkInsteadOfTheFile) {
  const testing::TemporaryTestDirectory folder;
  const auto target = folder.writeFile("real.stl", binaryStl({kUpFacet}));
  std::filesystem::create_symlink(target, folder.path() / "link.stl");
  EXPECT_THROW(loadStlScene(folder.path() / "link.stl", {}), StlLoadError);
  EXPECT_THROW(loadStlScene(folder.path() / "missing.stl", {}), StlLoadError);
}

}  // namespace
}  // namespace orvanel::import::stl
