// Triangle lists indexed 0, 1, 2, … are drawn straight from their vertices, without an index
// buffer; the pictures must be those of the same triangles drawn through indices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "platform/gpu/frame_drawer.h"
#include "platform/gpu/offscreen_renderer.h"
#include "platform/scene/light.h"
#include "support/render_scene_fixture.h"

namespace orvanel::gpu {
namespace {

using testing::coveredPixels;
using testing::SceneFixture;

// A fan of thin triangles around the centre, each with its own three vertices and a normal that
// leans with its angle, in consecutive order or with the vertices stored backwards.
std::shared_ptr<sg::Geometry> fan(int triangles, bool consecutive) {
  std::vector<float> positions;
  std::vector<float> normals;
  for (int t = 0; t < triangles; ++t) {
    const double a0 = 2 * M_PI * t / triangles;
    const double a1 = 2 * M_PI * (t + 1) / triangles;
    const double r = 0.5 + 0.4 * ((t * 7919) % 13) / 13.0;
    const float corners[9] = {0,
                              0,
                              0,
                              float(r * std::cos(a0)),
                              float(r * std::sin(a0)),
                              0,
                              float(r * std::cos(a1)),
                              float(r * std::sin(a1)),
                              0};
    positions.insert(positions.end(), corners, corners + 9);
    const float n[3] = {float(0.3 * std::cos(a0)), float(0.3 * std::sin(a0)), 1};
    for (int corner = 0; corner < 3; ++corner) {
      normals.insert(normals.end(), n, n + 3);
    }
  }
  const std::size_t vertices = positions.size() / 3;
  std::vector<std::uint32_t> indices(vertices);
  std::iota(indices.begin(), indices.end(), 0u);
  if (!consecutive) {
    // Vertex i moves to vertices − 1 − i; the indices follow it.
    std::vector<float> p(positions.size());
    std::vector<float> n(normals.size());
    for (std::size_t i = 0; i < vertices; ++i) {
      const std::size_t j = vertices - 1 - i;
      std::copy_n(&positions[i * 3], 3, &p[j * 3]);
      std::copy_n(&normals[i * 3], 3, &n[j * 3]);
      indices[i] = static_cast<std::uint32_t>(j);
    }
    positions = std::move(p);
    normals = std::move(n);
  }
  auto geometry = sg::Geometry::make(
      {sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3, std::move(positions)),
       sg::GeometrySource::make(sg::GeometrySemantic::normal, 3, std::move(normals))},
      {sg::GeometryElement::make(sg::PrimitiveType::triangles, std::move(indices))});
  auto material = sg::Material::make();
  material->lightingModel = sg::LightingModel::lambert;
  geometry->setMaterials({material});
  return geometry;
}

TEST(ConsecutiveTrianglesTest, DrawnWithoutIndicesTheyLookAsThroughIndices) {
  // One draw call's worth, and enough for several slices.
  for (int triangles : {600, 3 * detail::kTrianglesPerDrawCall + 5}) {
    std::vector<image::RgbaImage> pictures;
    OffscreenRenderer renderer;
    for (bool consecutive : {true, false}) {
      SceneFixture fixture;
      auto light = sg::Light::make(sg::LightType::directional);
      auto lightNode = sg::Node::make("light");
      lightNode->setLight(light);
      lightNode->setEulerAngles({-0.3, 0.4, 0});
      fixture.scene->rootNode()->addChild(lightNode);
      fixture.add(fan(triangles, consecutive), {0, 0, -1});
      pictures.push_back(renderer.render(*fixture.scene, *fixture.camera, 96, 96));
    }
    EXPECT_GT(coveredPixels(pictures[0]), 96 * 96 / 4) << triangles;
    EXPECT_TRUE(pictures[0].pixels == pictures[1].pixels) << triangles;
  }
}

}  // namespace
}  // namespace orvanel::gpu
