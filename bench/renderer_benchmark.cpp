// Off-screen renderer and PNG encoder speed: a snapshot of a generated scene of 1,000,000
// triangles at 1024 x 1024 (upload, draw, read back) and the PNG encoding of the 1024 x 1024
// result. Run with LIBGL_ALWAYS_SOFTWARE=1 to measure Mesa's llvmpipe; the medians of the
// repetitions are the figures to report.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gpu/offscreen_renderer.h"
#include "platform/image/png_codec.h"
#include "platform/scene/camera.h"
#include "platform/scene/geometry.h"
#include "platform/scene/light.h"
#include "platform/scene/material.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"

namespace {

using namespace orvanel;

// Snapshot width and height in pixels.
constexpr int kSide = 1024;
constexpr int kRings = 500;      // around the tube
constexpr int kSegments = 1000;  // along the tube: 2 * 500 * 1000 = 1,000,000 triangles

// A torus with per-vertex normals, as one geometry with one triangle element.
std::shared_ptr<sg::Geometry> torus() {
  const double major = 1.0;
  const double minor = 0.4;
  const double twoPi = 6.283185307179586;
  std::vector<float> positions;
  std::vector<float> normals;
  positions.reserve(static_cast<std::size_t>(kRings) * kSegments * 3);
  normals.reserve(positions.capacity());
  // 1000 segments × 500 rings = 500,000 vertices; the seam is closed by the index wrap below, not
  // by repeated vertices.
  for (int s = 0; s < kSegments; ++s) {
    const double u = twoPi * s / kSegments;
    for (int r = 0; r < kRings; ++r) {
      const double v = twoPi * r / kRings;
      // (nx, ny, nz) is the unit direction out from the tube's centre circle. It serves as the
      // normal, and the position is that centre plus minor times it.
      const double nx = std::cos(v) * std::cos(u);
      const double ny = std::sin(v);
      const double nz = std::cos(v) * std::sin(u);
      positions.insert(positions.end(), {static_cast<float>(major * std::cos(u) + minor * nx),
                                         static_cast<float>(minor * ny),
                                         static_cast<float>(major * std::sin(u) + minor * nz)});
      normals.insert(normals.end(),
                     {static_cast<float>(nx), static_cast<float>(ny), static_cast<float>(nz)});
    }
  }
  std::vector<std::uint32_t> indices;
  indices.reserve(static_cast<std::size_t>(kRings) * kSegments * 6);
  // Wraps s and r modulo their counts so the last segment and ring join the first, e.g. index(999,
  // 500) = index(999, 0) = 499,500.
  auto index = [](int s, int r) {
    return static_cast<std::uint32_t>((s % kSegments) * kRings + (r % kRings));
  };
  for (int s = 0; s < kSegments; ++s) {
    for (int r = 0; r < kRings; ++r) {
      // Two triangles per grid cell: 500 × 1000 × 2 = 1,000,000 triangles, from 6,000,000 indices.
      indices.insert(indices.end(), {index(s, r), index(s, r + 1), index(s + 1, r + 1), index(s, r),
                                     index(s + 1, r + 1), index(s + 1, r)});
    }
  }
  auto geometry = sg::Geometry::make(
      {sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3, std::move(positions)),
       sg::GeometrySource::make(sg::GeometrySemantic::normal, 3, std::move(normals))},
      {sg::GeometryElement::make(sg::PrimitiveType::triangles, std::move(indices))});
  auto material = sg::Material::make();
  material->diffuse.contents = sg::Color{0.8, 0.5, 0.3, 1};
  material->specular.contents = sg::Color{0.5, 0.5, 0.5, 1};
  material->shininess = 32;
  geometry->setMaterials({material});
  return geometry;
}

struct BenchmarkScene {
  // Initialised before the constructor body, which fills the scene and gives the camera node its
  // lens and pose.
  std::shared_ptr<sg::Scene> scene = sg::Scene::make();
  std::shared_ptr<sg::Node> camera = sg::Node::make("camera");

  BenchmarkScene() {
    scene->rootNode()->addChild(sg::Node::make(torus()));
    auto ambient = sg::Node::make("ambient");
    ambient->setLight(sg::Light::make(sg::LightType::ambient));
    ambient->light()->intensity = 300;
    scene->rootNode()->addChild(ambient);
    auto key = sg::Node::make("key");
    key->setLight(sg::Light::make(sg::LightType::directional));
    key->setPosition({2, 3, 4});
    key->lookAt({0, 0, 0});
    scene->rootNode()->addChild(key);
    auto lens = sg::Camera::make();
    lens->fieldOfView = 45;
    lens->zNear = 0.001;
    lens->zFar = 10000;
    camera->setCamera(lens);
    camera->setPosition({0, 2.2, 2.6});
    camera->lookAt({0, 0, 0});
  }
};

void snapshot(benchmark::State& state) {
  BenchmarkScene fixture;
  gpu::OffscreenRenderer renderer;
  // Opens the device and compiles the shaders outside the measurement.
  renderer.render(*fixture.scene, *fixture.camera, 16, 16);
  for (auto _ : state) {
    image::RgbaImage image = renderer.render(*fixture.scene, *fixture.camera, kSide, kSide);
    benchmark::DoNotOptimize(image.pixels.data());
  }
}
// UseRealTime measures wall-clock time, which includes waiting for drawing and read-back, rather
// than this thread's CPU time. There are 3 iterations per repetition and 5 repetitions for the
// median.
BENCHMARK(snapshot)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5);

void pngEncoding(benchmark::State& state) {
  BenchmarkScene fixture;
  gpu::OffscreenRenderer renderer;
  // Rendered once outside the loop, so only encodePng is timed.
  const image::RgbaImage image = renderer.render(*fixture.scene, *fixture.camera, kSide, kSide);
  for (auto _ : state) {
    std::vector<std::uint8_t> png = image::encodePng(image);
    benchmark::DoNotOptimize(png.data());
  }
}
BENCHMARK(pngEncoding)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
