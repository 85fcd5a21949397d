// What the Assimp road makes of OBJ and DAE files beyond Assimp's own reading: normals generated
// with a crease angle, unusable stated normals regenerated, no made-up skeleton geometry, texture
// UV sets the mesh lacks, and no material library read by Assimp.
#include "import/assimp/assimp_scene_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "platform/scene/geometry.h"
#include "platform/scene/node.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import::assimp {
namespace {

namespace stdfs = std::filesystem;

AssimpLoadResult loadModel(const stdfs::path& file) {
  AssimpLoadOptions options;
  // The OBJ road's settings.
  const bool obj = file.extension() == ".obj";
  options.joinBitIdenticalVerticesOnly = obj;
  options.readModelFileOnly = obj;
  return loadAssimpScene(file, options);
}

std::vector<sg::Geometry*> geometriesOf(sg::Scene& scene) {
  std::vector<sg::Geometry*> geometries;
  scene.rootNode()->enumerateChildNodes([&](sg::Node& node, bool&) {
    if (node.geometry()) {
      geometries.push_back(node.geometry().get());
    }
  });
  return geometries;
}

// Every vertex of every geometry as (position, normal); fails when a geometry has no normals.
std::vector<std::pair<glm::dvec3, glm::dvec3>> verticesOf(sg::Scene& scene) {
  std::vector<std::pair<glm::dvec3, glm::dvec3>> vertices;
  for (sg::Geometry* geometry : geometriesOf(scene)) {
    const auto positions = geometry->firstSource(sg::GeometrySemantic::vertex);
    const auto normals = geometry->firstSource(sg::GeometrySemantic::normal);
    EXPECT_TRUE(normals);
    if (!positions || !normals) {
      continue;
    }
    for (std::size_t i = 0; i < positions->vectorCount(); ++i) {
      const auto p = positions->vector(i);
      const auto n = normals->vector(i);
      vertices.push_back({{p[0], p[1], p[2]}, {n[0], n[1], n[2]}});
    }
  }
  return vertices;
}

// The corners of the unit cube, numbered x * 4 + y * 2 + z, and its faces wound outwards.
const char* const kCubePositions = "0 0 0 0 0 1 0 1 0 0 1 1 1 0 0 1 0 1 1 1 0 1 1 1";
const std::vector<std::vector<int>> kCubeFaces = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                                  {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};

std::string objCube() {
  std::istringstream numbers(kCubePositions);
  std::ostringstream out;
  for (int v = 0; v < 8; ++v) {
    double x, y, z;
    numbers >> x >> y >> z;
    out << "v " << x << ' ' << y << ' ' << z << '\n';
  }
  for (const auto& face : kCubeFaces) {
    out << 'f';
    for (int index : face) {
      out << ' ' << index + 1;
    }
    out << '\n';
  }
  return out.str();
}

// A Collada document whose one node shows `geometry` (empty: a node with a camera only).
std::string collada(const std::string& geometry) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
      "<asset><up_axis>Y_UP</up_axis></asset>\n"
      "<library_cameras><camera id=\"cam\"><optics><technique_common><perspective>"
      "<yfov>40</yfov><znear>0.1</znear><zfar>100</zfar></perspective></technique_common>"
      "</optics></camera></library_cameras>\n";
  if (!geometry.empty()) {
    text += "<library_geometries>" + geometry + "</library_geometries>\n";
  }
  text +=
      "<library_visual_scenes><visual_scene id=\"scene\">"
      "<node id=\"holder\" name=\"holder\"><node id=\"eye\" name=\"eye\">"
      "<translate>0 0 5</translate><instance_camera url=\"#cam\"/></node>";
  if (!geometry.empty()) {
    text += "<node id=\"box\" name=\"box\"><instance_geometry url=\"#cube\"/></node>";
  }
  return text +
         "</node></visual_scene></library_visual_scenes>\n"
         "<scene><instance_visual_scene url=\"#scene\"/></scene>\n</COLLADA>\n";
}

std::string colladaCube() {
  std::string indices;
  for (const auto& face : kCubeFaces) {
    for (int index : face) {
      indices += std::to_string(index) + ' ';
    }
  }
  return collada(
      "<geometry id=\"cube\" name=\"cube\"><mesh>"
      "<source id=\"cube-pos\"><float_array id=\"cube-pos-array\" count=\"24\">" +
      std::string(kCubePositions) +
      "</float_array><technique_common><accessor source=\"#cube-pos-array\" count=\"8\" "
      "stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
      "<param name=\"Z\" type=\"float\"/></accessor></technique_common></source>"
      "<vertices id=\"cube-vtx\"><input semantic=\"POSITION\" source=\"#cube-pos\"/></vertices>"
      "<polylist count=\"6\"><input semantic=\"VERTEX\" source=\"#cube-vtx\" offset=\"0\"/>"
      "<vcount>4 4 4 4 4 4</vcount><p>" +
      indices + "</p></polylist></mesh></geometry>");
}

// A UV sphere of radius 1 about the origin: 16 segments, 8 rings, no normals.
std::string objSphere() {
  constexpr int kSegments = 16;
  constexpr int kRings = 8;
  std::ostringstream out;
  out << "v 0 1 0\n";
  for (int ring = 1; ring < kRings; ++ring) {
    const double theta = M_PI * ring / kRings;
    for (int segment = 0; segment < kSegments; ++segment) {
      const double phi = 2 * M_PI * segment / kSegments;
      out << "v " << std::sin(theta) * std::cos(phi) << ' ' << std::cos(theta) << ' '
          << -std::sin(theta) * std::sin(phi) << '\n';
    }
  }
  out << "v 0 -1 0\n";
  const int bottom = 2 + (kRings - 1) * kSegments;
  const auto at = [&](int ring, int segment) {  // 1-based OBJ index of a ring vertex
    return 2 + (ring - 1) * kSegments + segment % kSegments;
  };
  for (int segment = 0; segment < kSegments; ++segment) {
    out << "f 1 " << at(1, segment) << ' ' << at(1, segment + 1) << '\n';
    for (int ring = 1; ring + 1 < kRings; ++ring) {
      out << "f " << at(ring, segment) << ' ' << at(ring + 1, segment) << ' '
          << at(ring + 1, segment + 1) << ' ' << at(ring, segment + 1) << '\n';
    }
    out << "f " << at(kRings - 1, segment) << ' ' << bottom << ' ' << at(kRings - 1, segment + 1)
        << '\n';
  }
  return out.str();
}

bool axisAligned(const glm::dvec3& n) {
  const glm::dvec3 a = glm::abs(n);
  const double largest = std::max({a.x, a.y, a.z});
  return std::abs(largest - 1.0) < 1e-5 && a.x + a.y + a.z - largest < 1e-5;
}

TEST(AssimpSceneLoaderTest, GeneratedNormalsKeepCreasesAndSmoothCurves) {
  testing::TemporaryTestDirectory dir;
  struct Case {
    const char* file;
    std::string contents;
    std::function<bool(const glm::dvec3& position, const glm::dvec3& normal)> expected;
  };
  const Case cases[] = {
      // Faces meeting at right angles keep their own normals: no seams across a cube's faces.
      {"cube.obj", objCube(), [](auto, const glm::dvec3& n) { return axisAligned(n); }},
      {"cube.dae", colladaCube(), [](auto, const glm::dvec3& n) { return axisAligned(n); }},
      // Faces 22.5 degrees apart are smoothed: each normal points away from the centre.
      {"sphere.obj", objSphere(),
       [](const glm::dvec3& p, const glm::dvec3& n) {
         return glm::dot(glm::normalize(p), n) > 0.99;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const AssimpLoadResult loaded = loadModel(dir.writeFile(c.file, c.contents));
    const auto vertices = verticesOf(*loaded.scene);
    ASSERT_FALSE(vertices.empty());
    for (const auto& [position, normal] : vertices) {
      EXPECT_TRUE(c.expected(position, normal))
          << "normal " << normal.x << ' ' << normal.y << ' ' << normal.z << " at " << position.x
          << ' ' << position.y << ' ' << position.z;
    }
  }
}

TEST(AssimpSceneLoaderTest, ZeroLengthNormalsAreGeneratedAndUsableOnesKept) {
  testing::TemporaryTestDirectory dir;
  // Two triangles in the plane z = 0: one states a slanted normal of its own, the other the
  // zero vector.
  const auto file = dir.writeFile("mixed.obj",
                                  "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 3 0 0\nv 4 0 0\nv 3 1 0\n"
                                  "vn 0 0.6 0.8\nvn 0 0 0\n"
                                  "f 1//1 2//1 3//1\nf 4//2 5//2 6//2\n");
  const AssimpLoadResult loaded = loadModel(file);
  const auto vertices = verticesOf(*loaded.scene);
  ASSERT_EQ(vertices.size(), 6u);
  for (const auto& [position, normal] : vertices) {
    const glm::dvec3 expected = position.x < 2 ? glm::dvec3(0, 0.6, 0.8) : glm::dvec3(0, 0, 1);
    EXPECT_LT(glm::length(normal - expected), 1e-5)
        << "at x " << position.x << ": " << normal.x << ' ' << normal.y << ' ' << normal.z;
  }
}

TEST(AssimpSceneLoaderTest, SkeletonWithoutMeshesIsNotDrawn) {
  testing::TemporaryTestDirectory dir;
  // Nodes and a camera only: Assimp would make up bone geometry for the node tree.
  const AssimpLoadResult loaded = loadModel(dir.writeFile("camera.dae", collada("")));
  EXPECT_TRUE(geometriesOf(*loaded.scene).empty());
  bool cameraFound = false;
  loaded.scene->rootNode()->enumerateChildNodes(
      [&](sg::Node& node, bool&) { cameraFound = cameraFound || node.camera() != nullptr; });
  EXPECT_TRUE(cameraFound);
}

TEST(AssimpSceneLoaderTest, TextureUvSetTheMeshLacksFallsBackToTheFirst) {
  // Its materials sample UV set 1; its meshes have one set.
  const stdfs::path file = "/usr/share/assimp/models/Collada/kwxport_test_vcolors.dae";
  if (!stdfs::exists(file)) {
    GTEST_SKIP() << "assimp-testmodels is not installed";
  }
  const AssimpLoadResult loaded = loadModel(file);
  int textured = 0;
  for (sg::Geometry* geometry : geometriesOf(*loaded.scene)) {
    const int sets = static_cast<int>(std::count_if(
        geometry->sources().begin(), geometry->sources().end(),
        [](const auto& s) { return s->semantic() == sg::GeometrySemantic::texcoord; }));
    for (const auto& material : geometry->materials()) {
      if (material->diffuse.image()) {
        ++textured;
        EXPECT_LT(material->diffuse.mappingChannel, sets);
      }
    }
  }
  EXPECT_GT(textured, 0);
}

TEST(AssimpSceneLoaderTest, ObjMaterialLibraryIsNotReadByAssimp) {
  testing::TemporaryTestDirectory dir;
  dir.writeFile("red.mtl", "newmtl red\nKd 1 0 0\n");
  const auto file = dir.writeFile("box.obj", "mtllib red.mtl\nusemtl red\n" + objCube());
  const AssimpLoadResult loaded = loadModel(file);
  const auto geometries = geometriesOf(*loaded.scene);
  ASSERT_FALSE(geometries.empty());
  const auto& material = geometries.front()->materials().front();
  // Named as the file uses it, with Assimp's defaults: the colour comes from our own reader.
  EXPECT_EQ(material->name, "red");
  ASSERT_TRUE(material->diffuse.color());
  EXPECT_NEAR(material->diffuse.color()->green, 0.6, 1e-6);
}

}  // namespace
}  // namespace orvanel::import::assimp
