// Our OBJ reader must give exactly the scene the Assimp road gives (Assimp with triangulation,
// flipped texture coordinates and the bit-exact join, without material libraries), and hand
// every file it does not reproduce exactly back to that road. A file of vertices without faces,
// which Assimp refuses, must give the point cloud a PLY file of the same vertices gives.
#include "import/obj/obj_scene_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "import/assimp/assimp_scene_loader.h"
#include "import/obj/obj_importer_rules.h"
#include "import/ply/ply_scene_loader.h"
#include "platform/error/error.h"
#include "platform/scene/geometry.h"
#include "platform/scene/node.h"
#include "support/scene_tree_comparison.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import::obj {
namespace {

using import::assimp::AssimpLoadOptions;
using import::assimp::loadAssimpScene;

namespace fs = std::filesystem;

// Our reader's load of `file` under the budget of a model of its size, or nothing when it hands
// the file to the general importer.
std::optional<import::SceneFileLoad> readOwn(const fs::path& file) {
  memory::WorkBudget budget = memory::WorkBudget::forModelFile(file);
  return tryLoadObjScene(file, budget);
}

std::shared_ptr<sg::Scene> throughAssimp(const fs::path& file) {
  orvanel::import::assimp::AssimpLoadOptions options;
  options.joinBitIdenticalVerticesOnly = true;
  options.readModelFileOnly = true;
  return import::assimp::loadAssimpScene(file, options).scene;
}

std::string wordsOf(std::string_view line, std::vector<std::string>& words) {
  std::istringstream in{std::string(line)};
  words.clear();
  for (std::string word; in >> word;) {
    words.push_back(word);
  }
  return words.empty() ? "" : words.front();
}

// A PLY file of the vertices of the OBJ text `obj`, their numbers as the OBJ importer reads
// them: with the normals when there are as many as vertices, and the colours of "v x y z r g b".
std::string plyOfVertices(std::string_view obj) {
  std::vector<std::vector<float>> vertices;
  std::vector<float> normals;
  std::vector<std::string> words;
  std::istringstream lines{std::string(obj)};
  for (std::string line; std::getline(lines, line);) {
    // Indented lines are not statements to the importer.
    const std::string first = wordsOf(line, words);
    if ((first != "v" && first != "vn") || line.rfind(first, 0) != 0) {
      continue;
    }
    std::vector<float> numbers;
    for (std::size_t i = 1; i < words.size(); ++i) {
      numbers.push_back(detail::objImporterNumber(words[i]).value());
    }
    if (first == "v") {
      vertices.push_back(numbers);
    } else {
      normals.insert(normals.end(), numbers.begin(), numbers.end());
    }
  }
  const bool withNormals = normals.size() == vertices.size() * 3;
  const bool withColors = !vertices.empty() && vertices.front().size() == 6;
  std::string ply = "ply\nformat ascii 1.0\nelement vertex " + std::to_string(vertices.size()) +
                    "\nproperty double x\nproperty double y\nproperty double z\n";
  if (withNormals) {
    ply += "property double nx\nproperty double ny\nproperty double nz\n";
  }
  if (withColors) {
    ply += "property float red\nproperty float green\nproperty float blue\n";
  }
  ply += "end_header\n";
  const auto number = [](float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, static_cast<double>(value)).ptr;
    return std::string(text, end) + " ";
  };
  for (std::size_t v = 0; v < vertices.size(); ++v) {
    for (std::size_t i = 0; i < 3; ++i) {
      ply += number(vertices[v][i]);
    }
    for (std::size_t i = 0; withNormals && i < 3; ++i) {
      ply += number(normals[v * 3 + i]);
    }
    for (std::size_t i = 3; withColors && i < 6; ++i) {
      ply += number(vertices[v][i]);
    }
    ply += "\n";
  }
  return ply;
}

// Whether the OBJ text has faces or points (else its vertices are a point cloud).
bool drawsPrimitives(std::string_view obj) {
  std::vector<std::string> words;
  std::istringstream lines{std::string(obj)};
  for (std::string line; std::getline(lines, line);) {
    const std::string first = wordsOf(line, words);
    if (first == "f" || first == "p") {
      return true;
    }
  }
  return false;
}

const sg::GeometryElement& onlyElement(const sg::Scene& scene) {
  return *scene.rootNode()->children().at(0)->geometry()->elements().at(0);
}

// The OBJ reader's scene of a file of vertices without faces is the PLY reader's of the same
// vertices, points drawn as large.
void expectThePointCloudOfItsVertices(std::string_view obj, const sg::Scene& own) {
  const testing::TemporaryTestDirectory folder;
  const auto expected =
      orvanel::import::ply::loadPlyScene(folder.writeFile("points.ply", plyOfVertices(obj)), {})
          .scene;
  ASSERT_EQ(testing::sceneTreeDifference(*expected, own), "");
  const sg::GeometryElement& element = onlyElement(own);
  EXPECT_EQ(element.primitiveType(), sg::PrimitiveType::point);
  EXPECT_EQ(element.pointSize(), onlyElement(*expected).pointSize());
  EXPECT_EQ(element.minimumPointScreenSpaceRadius(),
            onlyElement(*expected).minimumPointScreenSpaceRadius());
}

// Whether our reader takes `file`; when it does, it must give the Assimp road's scene, or of a
// file without faces the point cloud of its vertices.
bool readsAsExpected(const fs::path& file) {
  std::optional<import::SceneFileLoad> own = readOwn(file);
  if (!own) {
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!drawsPrimitives(text)) {
    expectThePointCloudOfItsVertices(text, *own->scene);
    return true;
  }
  std::shared_ptr<sg::Scene> expected;
  EXPECT_NO_THROW(expected = throughAssimp(file));
  EXPECT_EQ(expected ? testing::sceneTreeDifference(*expected, *own->scene) : "", "");
  return true;
}

struct Case {
  std::string_view name;
  std::string_view text;
};

void PrintTo(const Case& testCase, std::ostream* out) {
  *out << testCase.name;
}

const Case kReadCases[] = {
    {"one object of triangles",
     "# sphere\no Sphere\nv 0 1 0\nv 1 0 0\nv 0 0 1\nv 0 -1 0\n"
     "vn 0 1 0\nvn 1 0 0\nvn 0 0 1\nvn 0 -1 0\n"
     "f 1//1 2//2 3//3\nf 4//4 3//3 2//2\n"},
    {"faces before any object", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n"},
    {"negative indices",
     "o a\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf -3//-1 -2//-1 -1//-1\n"
     "v 1 1 0\nf -2//1 -1//1 -3//-1\n"},
    {"convex, concave and degenerate quadrilaterals",
     "o q\nv 0 0 0\nv 2 1 0\nv 4 0 0\nv 2 3 0\nv 4 4 0\nvn 0 0 1\n"
     "f 1//1 3//1 5//1 4//1\nf 1//1 2//1 3//1 4//1\nf 2//1 3//1 4//1 1//1\n"
     "f 3//1 4//1 1//1 2//1\nf 1//1 1//1 3//1 4//1\n"},
    {"material switches within an object and back",
     std::string_view("o box\n"
                      "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nvn 0 0 -1\nvn 0 -1 0\nvn -1 0 0\n"
                      "usemtl red\nf 1//1 3//1 2//1\nusemtl red\nusemtl blue\nf 1//2 2//2 4//2\n"
                      "usemtl red\nf 1//3 4//3 3//3\nusemtl DefaultMaterial\nf 2//1 3//1 4//1\n")},
    {"material named before any object",
     "usemtl first\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\n"
     "f 1//1 2//1 3//1\nusemtl second\nf 1//1 3//1 2//1\n"},
    {"material switch before the first face of a group",
     "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\ng part\nusemtl m\n"
     "f 1//1 3//1 2//1\ng other\nf 2//1 3//1 1//1\nusemtl n\nf 3//1 1//1 2//1\n"},
    {"groups, repeated groups and objects picked again",
     "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\no first\nf 1//1 2//1 3//1\ng a\nf 1//1 3//1 2//1\n"
     "g a\ng b\nf 2//1 1//1 3//1\ng a\nf 3//1 2//1 1//1\no first\nf 2//1 3//1 1//1\n"
     "o empty\no last\nf 1//1 2//1 3//1\n"},
    {"texture coordinates of two and three numbers",
     "o t\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvt 1 0 0.5\nvt 0 1\nvt 1 1\nvt nan 0.25\n"
     "vn 0 0 1\nf 1/1/1 2/2/1 3/3/1\nf 2/2/1 4/4/1 3/3/1\nf 2/5/1 4/4/1 3/3/1 1/1/1\n"},
    {"meshes with and without texture coordinates in one object",
     "o t\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.5 0.5\nvn 0 0 1\nusemtl a\nf 1/1/1 2/1/1 3/1/1\n"
     "usemtl b\nf 1//1 3//1 2//1\n"},
    {"vertices equal bit for bit joined, others kept apart",
     "o j\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 0\nv -0 0 0\nv 1.0 0.0 0e5\nvn 0 0 1\nvn 0 0 1.0\n"
     "f 1//1 2//1 3//1\nf 4//2 2//1 3//1\nf 5//1 6//2 3//1\n"},
    {"repeated corner numbers, and new numbers naming values seen before",
     "o r\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 0 0\nvn 0 0 1\nvn 0 0 1\nvt 0 0\nvt 0 0\n"
     "usemtl n\nf 1//1 2//1 3//1\nf 3//2 4//1 1//1\nf 4//1 3//2 1//2\nf 2//1 3//1 1//2\n"
     "usemtl t\nf 1/1/1 2/2/1 3/1/2\nf 3/2/1 2/1/1 1/2/2\nf 1/1/1 3/1/2 2/2/1\n"},
    {"numbers in the importer's notations",
     "o n\nv 1e-3 +2 -0\nv 1,5 0.1234567890123456789 3E2\nv 123456789.987654321 -7 1e+1\n"
     "vn 0.3 0.4 0.5\nf 1//1 2//1 3//1\n"},
    {"carriage returns, comments, smoothing groups, libraries and indented lines",
     "# made by hand\r\nmtllib other.mtl\r\ns 1\r\n  v ignored\r\nv 0 0 0\r\nv 1 0 0\r\n"
     "v 0 1 0\r\nvn 0 0 1\r\ns off\r\no\tone\r\nf 1//1\t2//1 3//1\r\n"},
    {"last line without a line break",
     "o x\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1"},
    // Normals made from the faces: smooth across a shallow fold, a crease at a right angle, and
    // positions a hair apart (under the importer's distance) counted as one.
    {"faces without normals",
     "o fold\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0.3\nv 2 1 0.3\nv 1 0 1\n"
     "v 1.000001 1 0\nf 1 2 3\nf 1 3 4\nf 2 5 6\nf 2 6 8\nf 2 7 3\n"},
    {"quadrilaterals without normals, concave and degenerate",
     "o q\nv 0 0 0\nv 2 1 0\nv 4 0 0\nv 2 3 0\nv 4 4 1\nv 0 4 -1\n"
     "f 1 3 5 4\nf 1 2 3 4\nf 2 3 4 1\nf 4 5 6 1\nf 1 1 3 4\n"},
    {"texture coordinates without normals",
     "o t\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0.5\nvt 0 0\nvt 1 0 0.25\nvt 0 1\n"
     "f 1/1 2/2 3/3\nf 2/2 4/1 3/3\n"},
    {"some normals stated, some missing or of zero length",
     "o m\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 1\nvn 0 0 1\nvn 0 0 0\n"
     "f 1//2 2//1 3//2\nf 1 2 3\nf 2//1 4//1 3//1\nusemtl b\nf 1 2 3\nf 2 4 3\n"},
    {"faces with normals in a mesh begun without them",
     "o a\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1 2 3\nf 1//1 3//1 2//1\n"},
    {"points only", "o cloud\nv 0 0 0\nv 1 0 0\nv 0 1 0\np 1 2\np -1 1\n"},
    {"points and faces in one mesh, with texture coordinates and normals",
     "g both\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0.5 0.25\nvn 0 0 1\n"
     "p 4\nf 1/1/1 2/1/1 3/1/1 4/1/1\np 1 2\nusemtl other\np 3\ng faces\nf 1 2 3\np 4\n"
     "f 1 2 4 3\n"},
    {"points after faces with normals in one mesh",
     "o a\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0.5\nvn 0 0 1\n"
     "f 1/1/1 2/1/1 4/1/1 3/1/1\np 1 4\nf 1/1/1 3/1/1 2/1/1\np 2\n"},
    {"vertex colours on every vertex",
     "o c\nv 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 0 1 0 0 0 1\nv 1 1 0 0.5 0.5 0.5\nvn 0 0 1\n"
     "f 1//1 2//1 3//1\no d\nf 2 4 3\np 4\n"},
};

class ObjReadTest : public ::testing::TestWithParam<Case> {};

TEST_P(ObjReadTest, GivesTheSceneOfTheAssimpRoad) {
  testing::TemporaryTestDirectory folder;
  const fs::path file = folder.writeFile("model.obj", GetParam().text);
  const std::optional<import::SceneFileLoad> own = readOwn(file);
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(testing::sceneTreeDifference(*throughAssimp(file), *own->scene), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ObjReadTest, ::testing::ValuesIn(kReadCases), [](const auto& info) {
  std::string name(info.param.name);
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
  return name;
});

// Normals made for faces without them are smoothed over the vertices near each position; when a
// great many distinct positions lie near one another (work that grows as their square), each
// vertex keeps the normal of its own face and a warning says so. The cluster alternates
// triangles facing +Z with triangles tilted 30 degrees from them: smoothed, every vertex of it
// gets the normal between the two.
TEST(ObjReaderTest, NormalsOfVerticesCrowdedTogetherAreLeftFlatWithAWarning) {
  const auto clusterFile = [](int triangles) {
    std::ostringstream text;
    text.precision(9);
    const double d = 1e-6;
    for (int i = 0; i < triangles; ++i) {
      const double a = i * 1e-8;
      const bool tilted = i % 2 == 1;
      text << "v " << a << " 0 0\nv " << a + d << " 0 0\nv " << a << ' '
           << (tilted ? d * std::cos(M_PI / 6) : d) << ' ' << (tilted ? d * 0.5 : 0.0) << '\n'
           << "f -3 -2 -1\n";
    }
    // One triangle far off, so that the cluster lies within the distance counted as one place.
    text << "v 10 10 10\nv 11 10 10\nv 10 11 10\nf -3 -2 -1\n";
    return text.str();
  };
  const float flat[] = {0, 0, 1};
  const float tilted[] = {0, -0.5f, std::sqrt(3.0f) / 2};
  const float between[] = {0, -0.258819f, 0.965926f};
  const auto near = [](std::span<const float> normal, const float* expected) {
    return std::abs(normal[0] - expected[0]) < 1e-4f && std::abs(normal[1] - expected[1]) < 1e-4f &&
           std::abs(normal[2] - expected[2]) < 1e-4f;
  };
  struct CrowdCase {
    const char* name;
    int triangles;
    bool smoothed;
  };
  const CrowdCase cases[] = {{"a few", 20, true}, {"thousands", 4000, false}};
  testing::TemporaryTestDirectory folder;
  for (const CrowdCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<import::SceneFileLoad> own =
        readOwn(folder.writeFile("model.obj", clusterFile(c.triangles)));
    ASSERT_TRUE(own.has_value());
    const sg::Geometry& geometry = *own->scene->rootNode()->children().at(0)->geometry();
    const auto positions = geometry.firstSource(sg::GeometrySemantic::vertex);
    const auto normals = geometry.firstSource(sg::GeometrySemantic::normal);
    ASSERT_TRUE(normals);
    std::size_t clusterCount = 0;
    std::size_t flatCount = 0;
    std::size_t tiltedCount = 0;
    for (std::size_t v = 0; v < positions->vectorCount(); ++v) {
      if (positions->vector(v)[0] > 1) {
        continue;
      }
      ++clusterCount;
      const std::span<const float> normal = normals->vector(v);
      if (c.smoothed) {
        EXPECT_TRUE(near(normal, between)) << "vertex " << v;
      } else {
        flatCount += near(normal, flat) ? 1 : 0;
        tiltedCount += near(normal, tilted) ? 1 : 0;
      }
    }
    if (c.smoothed) {
      EXPECT_TRUE(own->warnings.empty());
    } else {
      EXPECT_EQ(flatCount + tiltedCount, clusterCount);
      EXPECT_GT(flatCount, 0u);
      EXPECT_GT(tiltedCount, 0u);
      ASSERT_EQ(own->warnings.size(), 1u);
      EXPECT_EQ(own->warnings[0].code, "obj.normals-not-smoothed");
    }
  }
}

// Files the reader leaves to the Assimp road, which alone knows what to make of them.
const Case kLeftCases[] = {
    {"a polygon of five corners",
     "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv -1 0.5 0\nvn 0 0 1\nf 1//1 2//1 3//1 4//1 5//1\n"},
    {"a line", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\nl 1 2\n"},
    {"an index beyond the vertices", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 9//1\n"},
    {"an index of zero", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 0//1 2//1 3//1\n"},
    {"a vertex named before it is read", "vn 0 0 1\nf 1//1 2//1 3//1\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"},
    {"a line cut short", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//\n"},
    {"a normal of zero length in a mesh begun with usable ones",
     "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvn 0 0 0\nf 1//1 2//1 3//1\nf 1//2 3//2 2//2\n"},
    {"points after a quadrilateral joined as read and fanned from its second corner",
     "v 0 0 0\nv 2 1 0\nv 4 0 0\nv 2 3 0\nvn 0 0 1\nf 1//1 2//1 3//1 4//1\np 1\n"},
    {"a point written with a texture coordinate", "v 0 0 0\nv 1 0 0\nvt 0 0\np 1/1 2\n"},
    {"a backslash inside a line", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 \\ 3//1\n"},
    {"a continuation followed by an empty line",
     "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1 \\\n\nf 1//1 3//1 2//1\n"},
    {"a continuation followed by a backslash",
     "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 \\\n\\\n3//1\n"},
    {"a number the importer cannot read",
     "v 0 0 0\nv 1 0 0\nv 0 1 - \nvn 0 0 1\nf 1//1 2//1 3//1\n"},
    {"a material library naming the model itself",
     "mtllib model.obj\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n"},
    {"normals on some corners only", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1 2//1 3//1\n"},
    {"texture coordinates on some corners only",
     "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2//1 3/1/1\n"},
    {"texture coordinates on some faces only of a mesh without normals",
     "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/1\nf 1 3 2\n"},
};

TEST(ObjReaderTest, LeavesWhatItDoesNotReproduceToTheAssimpRoad) {
  testing::TemporaryTestDirectory folder;
  for (const Case& leftCase : kLeftCases) {
    SCOPED_TRACE(leftCase.name);
    const fs::path file = folder.writeFile("model.obj", leftCase.text);
    EXPECT_FALSE(readOwn(file).has_value());
  }
  EXPECT_FALSE(readOwn(folder.path() / "missing.obj").has_value());
  EXPECT_FALSE(readOwn(folder.writeFile("tiny.obj", "f 1//1\n")).has_value());
}

// A line that ends with a backslash is continued by the next: the reader gives the scene of the
// joined line (without the backslash and the line break), which is also the Assimp road's.
TEST(ObjReaderTest, ReadsALineContinuedByABackslashAsTheJoinedLine) {
  const std::string vertices = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\n";
  const std::string face = "f 1//1 2//1 3//1";
  struct ContinuationCase {
    const char* name;
    std::string continued;
    std::string joined;
  };
  const ContinuationCase cases[] = {
      {"a face over two lines", vertices + "f 1//1 2//1 \\\n3//1\n", vertices + face + "\n"},
      {"CRLF lines",
       "v 0 0 0\r\nv 1 0 \\\r\n0\r\nv 0 1 0\r\nvn 0 0 1\r\nf 1//1 \\\r\n2//1 3//1\r\n",
       "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nvn 0 0 1\r\n" + face + "\r\n"},
      {"a number cut in two", "v 0.\\\n25 0 0\n" + vertices + face + "\n",
       "v 0.25 0 0\n" + vertices + face + "\n"},
      {"several continuations in a row", vertices + "f \\\n1//1 \\\n2//1 \\\n3//1\n",
       vertices + "f 1//1 2//1 3//1\n"},
      {"a group name", vertices + "g pa\\\nrt\n" + face + "\n",
       vertices + "g part\n" + face + "\n"},
      {"a comment continued over a statement",
       vertices + "# note \\\nv 5 5 5\nf -1//1 -2//1 -3//1\n",
       vertices + "# note v 5 5 5\nf -1//1 -2//1 -3//1\n"},
      {"a backslash at the end of the file", vertices + face + "\\", vertices + face},
      {"a comment continued to the end of the file", vertices + face + "\n# end \\\n",
       vertices + face + "\n# end \n"},
  };
  testing::TemporaryTestDirectory folder;
  for (const ContinuationCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path continued = folder.writeFile("continued.obj", c.continued);
    const std::optional<import::SceneFileLoad> own = readOwn(continued);
    const std::optional<import::SceneFileLoad> joined =
        readOwn(folder.writeFile("joined.obj", c.joined));
    ASSERT_TRUE(own.has_value());
    ASSERT_TRUE(joined.has_value());
    EXPECT_EQ(testing::sceneTreeDifference(*joined->scene, *own->scene), "");
    EXPECT_EQ(testing::sceneTreeDifference(*throughAssimp(continued), *own->scene), "");
  }
}

// Vertices without faces, which Assimp refuses as a mesh without faces, are a point cloud. Files
// without faces that have nothing to draw, or colours the reader would have to guess at, are
// left to the Assimp road, which refuses them.
struct PointCloudCase {
  std::string_view name;
  std::string_view text;
  bool withNormals = false;
  bool withColors = false;
};

const PointCloudCase kPointCloudCases[] = {
    {"vertices only", "# scan\nv 0 0 0\nv 1 0 0\nv 0 1 0.5\n"},
    {"vertices with one normal each, as Meshlab writes them",
     "vn 0 0 1\nv 0 0 0\nvn 0 1 0\nv 1 0 0\nvn 1 0 0\nv 0 1 0\n", true},
    {"more vertices than normals", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\n"},
    {"vertex colours", "v 0 0 0 1 0 0\nv 1 0 0 0 0.5 0\nv 0 1 0 0 0 1\nvn 0 0 1\n", false, true},
    {"objects, groups, materials and texture coordinates",
     "mtllib model.mtl\no a\nv 0 0 0\ng b\nusemtl red\nv 1 0 0\nvt 0 0\ns 1\nv 0 1 0\n"},
};

const Case kRefusedCases[] = {
    {"nothing at all", "# written by hand\n# nothing else\n"},
    {"normals only", "vn 0 0 1\nvn 0 1 0\n"},
    {"objects and materials only", "o a\nusemtl red\ng b\n"},
    {"colours outside 0 to 1", "v 0 0 0 255 0 0\nv 1 0 0 255 0 0\n"},
};

TEST(ObjReaderTest, ReadsVerticesWithoutFacesAsThePointCloudAPlyFileGives) {
  testing::TemporaryTestDirectory folder;
  for (const PointCloudCase& cloud : kPointCloudCases) {
    SCOPED_TRACE(cloud.name);
    const std::optional<import::SceneFileLoad> own =
        readOwn(folder.writeFile("model.obj", cloud.text));
    ASSERT_TRUE(own.has_value());
    expectThePointCloudOfItsVertices(cloud.text, *own->scene);
    const sg::Geometry& geometry = *own->scene->rootNode()->children().at(0)->geometry();
    EXPECT_EQ(geometry.firstSource(sg::GeometrySemantic::vertex)->vectorCount(), 3u);
    EXPECT_EQ(geometry.firstSource(sg::GeometrySemantic::normal) != nullptr, cloud.withNormals);
    EXPECT_EQ(geometry.firstSource(sg::GeometrySemantic::color) != nullptr, cloud.withColors);
  }
  for (const Case& refused : kRefusedCases) {
    SCOPED_TRACE(refused.name);
    const fs::path file = folder.writeFile("model.obj", refused.text);
    EXPECT_FALSE(readOwn(file).has_value());
    EXPECT_THROW(throughAssimp(file), Error);
  }
}

// Where some vertices have a colour and others none, each drawn vertex has the colour of its
// own position in the file, and white and opaque where it has none (the importer gives the
// colours in order to the first vertices and leaves the rest transparent black).
TEST(ObjReaderTest, VerticesWithoutAColourAreWhiteAndOpaqueWhereOthersHaveOne) {
  // Positions x = 0 ... 3 on a line, and the colour each should be drawn with.
  const std::string colored = "v 0 0 0\nv 1 0 0 1 0 0\nv 2 1 0\nv 3 1 0 0 0.5 1\nvn 0 0 1\n";
  const float expected[4][4] = {{1, 1, 1, 1}, {1, 0, 0, 1}, {1, 1, 1, 1}, {0, 0.5, 1, 1}};
  struct ColorCase {
    const char* name;
    std::string text;
  };
  const ColorCase cases[] = {
      {"faces with normals", colored + "f 1//1 2//1 3//1\nf 2//1 4//1 3//1\n"},
      {"faces without normals", colored + "f 1 2 3 4\n"},
      {"points", colored + "p 1 2 3 4\n"},
      {"a point cloud", colored},
      {"colours first given after the faces",
       "v 0 0 0\nvn 0 0 1\nv 2 1 0\nv 1 0 0 1 0 0\nf 1//1 3//1 2//1\nv 3 1 0 0 0.5 1\n"
       "f 2//1 4//1 3//1\n"},
  };
  testing::TemporaryTestDirectory folder;
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<import::SceneFileLoad> own = readOwn(folder.writeFile("model.obj", c.text));
    ASSERT_TRUE(own.has_value());
    const sg::Geometry& geometry = *own->scene->rootNode()->children().at(0)->geometry();
    const auto positions = geometry.firstSource(sg::GeometrySemantic::vertex);
    const auto colors = geometry.firstSource(sg::GeometrySemantic::color);
    ASSERT_TRUE(colors);
    ASSERT_EQ(colors->vectorCount(), positions->vectorCount());
    ASSERT_EQ(positions->vectorCount(), 4u);
    for (std::size_t v = 0; v < positions->vectorCount(); ++v) {
      const auto x = static_cast<std::size_t>(positions->vector(v)[0]);
      ASSERT_LT(x, 4u);
      const std::span<const float> color = colors->vector(v);
      EXPECT_EQ(std::vector<float>(color.begin(), color.end()),
                std::vector<float>(expected[x], expected[x] + 4))
          << "vertex at x = " << x;
    }
  }
}

// Random files of the statements the reader takes, in random order and spacing: whatever it
// reads must be what the Assimp road gives.
std::string randomObjText(std::mt19937& random) {
  const auto pick = [&](int count) { return static_cast<int>(random() % count); };
  const char* const numbers[] = {"0", "1", "-1", "0.5", "-0", "1e-2", "2.25", "1,5", "3E1", "+4"};
  const char* const names[] = {"a", "b", "c", "DefaultMaterial", "defaultobject"};
  const char* const blanks[] = {" ", "  ", "\t"};
  const char* const shares[] = {"0", "1", "0.5", "0.25"};
  // Colours on every vertex or on none (the importer gives colours on some vertices only to
  // other vertices).
  const bool colored = pick(4) == 0;
  std::string text;
  int positions = 0, normals = 0, texcoords = 0;
  const auto index = [&](int count) {
    const int value = pick(count) + 1;
    return pick(3) == 0 ? std::to_string(value - count - 1) : std::to_string(value);
  };
  for (int line = 0, lines = 5 + pick(40); line < lines; ++line) {
    const std::string blank = blanks[pick(3)];
    const std::string end = pick(4) == 0 ? "\r\n" : "\n";
    switch (pick(10)) {
      case 0:
      case 1:
        text +=
            "v" + blank + numbers[pick(10)] + blank + numbers[pick(10)] + " " + numbers[pick(10)];
        if (colored) {
          text +=
              std::string(" ") + shares[pick(4)] + " " + shares[pick(4)] + " " + shares[pick(4)];
        }
        text += end;
        ++positions;
        break;
      case 2:
        text += "vn " + std::string(numbers[pick(9) + 1]) + " " + numbers[pick(10)] + " 1" + end;
        ++normals;
        break;
      case 3:
        text += "vt " + std::string(numbers[pick(10)]) + " " + numbers[pick(10)] +
                (pick(2) ? " 0.5" : "") + end;
        ++texcoords;
        break;
      case 4:
        text += std::string(pick(2) ? "o" : "g") + blank + names[pick(5)] + end;
        break;
      case 5:
        text += "usemtl" + blank + names[pick(5)] + end;
        break;
      case 6:
        text += pick(2) ? "# note" + end : "s " + std::to_string(pick(3)) + end;
        break;
      case 7:
        if (positions > 0) {
          text += "p";
          for (int point = 0, points = 1 + pick(3); point < points; ++point) {
            text += blank + index(positions);
          }
          text += end;
        }
        break;
      default: {
        if (positions == 0) {
          break;
        }
        const bool withTexcoords = texcoords > 0 && pick(2) == 0;
        const bool withNormals = normals > 0 && pick(3) != 0;
        text += "f";
        for (int corner = 0, corners = 3 + pick(2); corner < corners; ++corner) {
          text += blank + index(positions);
          if (withNormals) {
            text += "/" + (withTexcoords ? index(texcoords) : "") + "/" + index(normals);
          } else if (withTexcoords) {
            text += "/" + index(texcoords);
          }
        }
        text += end;
      }
    }
  }
  return text;
}

TEST(ObjReaderTest, RandomFilesItReadsGiveTheSceneOfTheAssimpRoad) {
  testing::TemporaryTestDirectory folder;
  std::mt19937 random(20261215);
  int read = 0;
  for (int round = 0; round < 200; ++round) {
    const std::string text = randomObjText(random);
    SCOPED_TRACE(text);
    const fs::path file = folder.writeFile("model.obj", text);
    read += readsAsExpected(file) ? 1 : 0;
  }
  EXPECT_GE(read, 40);
}

// Every OBJ file of Debian's assimp-testmodels the reader takes gives the Assimp road's scene.
TEST(ObjReaderTest, TestModelsItReadsGiveTheSceneOfTheAssimpRoad) {
  const fs::path models("/usr/share/assimp/models");
  std::vector<fs::path> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(models, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    std::string extension = it->path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    if (it->is_regular_file() && extension == ".obj") {
      files.push_back(it->path());
    }
  }
  if (files.empty()) {
    GTEST_SKIP() << "assimp-testmodels is not installed";
  }
  std::sort(files.begin(), files.end());
  int read = 0;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    read += readsAsExpected(file) ? 1 : 0;
  }
  std::cout << "Our OBJ reader takes " << read << " of " << files.size()
            << " OBJ files of assimp-testmodels.\n";
}

}  // namespace
}  // namespace orvanel::import::obj
