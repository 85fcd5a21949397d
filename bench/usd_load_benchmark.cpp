// Load time of the USD reader into the scene graph: a generated UV sphere of 1,000,000
// triangles as USDC (written with the tests' crate writer) and as USDA text, and the same sphere
// as GLB through the glTF loader for comparison (goals: USDC under 0.5 s, USDA under 2 s).
//
//   usd_load_benchmark [benchmark options]
//   usd_load_benchmark --write-models DIR    writes DIR/sphere-1m.{usdc,usda,glb} and exits,
//                                            for the end-to-end comparison (usd_end_to_end.sh)
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "import/gltf/gltf_scene_loader.h"
#include "import/usd/usd_scene_loader.h"
#include "support/usdc_mesh_file.h"

namespace {

// 501 rows × 1001 columns = 501,501 vertices; 2 × 500 × 1000 triangles.
constexpr int kRings = 500;
constexpr int kSegments = 1000;  // 2 × 500 × 1000 = 1,000,000 triangles

// positions holds x, y, z per vertex on the unit sphere; indices holds three per triangle.
struct Sphere {
  std::vector<float> positions;
  std::vector<std::uint32_t> indices;
};

Sphere makeSphere() {
  Sphere sphere;
  for (int r = 0; r <= kRings; ++r) {
    // theta runs from pole to pole and phi around. s = kSegments repeats the position of s = 0, so
    // each row has its own seam vertex, and each pole row holds 1001 copies of one point.
    const double theta = std::numbers::pi * r / kRings;
    for (int s = 0; s <= kSegments; ++s) {
      const double phi = 2 * std::numbers::pi * s / kSegments;
      sphere.positions.insert(sphere.positions.end(),
                              {float(std::sin(theta) * std::cos(phi)), float(std::cos(theta)),
                               float(std::sin(theta) * std::sin(phi))});
    }
  }
  const std::uint32_t row = kSegments + 1;
  for (std::uint32_t r = 0; r < kRings; ++r) {
    for (std::uint32_t s = 0; s < kSegments; ++s) {
      // a is the vertex at (r, s) and b the one a row below; the quad splits into (a, a+1, b) and
      // (a+1, b+1, b).
      const std::uint32_t a = r * row + s, b = a + row;
      sphere.indices.insert(sphere.indices.end(), {a, a + 1, b, a + 1, b + 1, b});
    }
  }
  return sphere;
}

std::filesystem::path defaultFolder() {
  // Created once. As a default argument it is evaluated only when no folder is passed, so
  // --write-models never creates it.
  static const std::filesystem::path path = [] {
    auto p = std::filesystem::temp_directory_path() / "orvanel-usd-bench";
    std::filesystem::create_directories(p);
    return p;
  }();
  return path;
}

std::filesystem::path writeUsda(const Sphere& sphere,
                                const std::filesystem::path& folder = defaultFolder()) {
  const auto path = folder / "sphere-1m.usda";
  std::ostringstream text;
  // Writes counts, indices, points, then normals equal to the points, which on a unit sphere are
  // the vertex normals.
  text << "#usda 1.0\n(\n    upAxis = \"Y\"\n)\n\ndef Mesh \"Sphere\"\n{\n    int[] "
          "faceVertexCounts = [";
  for (std::size_t t = 0; t < sphere.indices.size() / 3; ++t) {
    text << (t ? ", 3" : "3");
  }
  text << "]\n    int[] faceVertexIndices = [";
  for (std::size_t i = 0; i < sphere.indices.size(); ++i) {
    text << (i ? ", " : "") << sphere.indices[i];
  }
  text << "]\n    point3f[] points = [";
  for (std::size_t i = 0; i < sphere.positions.size(); i += 3) {
    // operator<< writes floats with the stream's default six significant digits.
    text << (i ? ", (" : "(") << sphere.positions[i] << ", " << sphere.positions[i + 1] << ", "
         << sphere.positions[i + 2] << ")";
  }
  text << "]\n    normal3f[] normals = [";
  for (std::size_t i = 0; i < sphere.positions.size(); i += 3) {
    text << (i ? ", (" : "(") << sphere.positions[i] << ", " << sphere.positions[i + 1] << ", "
         << sphere.positions[i + 2] << ")";
  }
  text << "] (\n        interpolation = \"vertex\"\n    )\n}\n";
  std::ofstream(path, std::ios::binary) << text.str();
  return path;
}

void put32(std::string& out, std::uint32_t value) {
  // Appends in host byte order; GLB's little-endian fields match on little-endian machines.
  out.append(reinterpret_cast<char*>(&value), 4);
}

// The sphere with the same points, faces and vertex normals as the USDA and GLB files.
std::filesystem::path writeUsdc(const Sphere& sphere,
                                const std::filesystem::path& folder = defaultFolder()) {
  const auto path = folder / "sphere-1m.usdc";
  orvanel::testing::UsdcMeshContent mesh;
  mesh.points = sphere.positions;
  // Unit-sphere positions double as vertex normals.
  mesh.normals = sphere.positions;
  mesh.faceVertexCounts.assign(sphere.indices.size() / 3, 3);
  mesh.faceVertexIndices.assign(sphere.indices.begin(), sphere.indices.end());
  const std::vector<std::uint8_t> bytes = orvanel::testing::writeUsdcMeshFile(mesh);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::filesystem::path writeGlb(const Sphere& sphere,
                               const std::filesystem::path& folder = defaultFolder()) {
  const auto path = folder / "sphere-1m.glb";
  // Binary chunk: positions, the same bytes again as normals, then the 32-bit indices.
  std::string binary(reinterpret_cast<const char*>(sphere.positions.data()),
                     sphere.positions.size() * 4);
  binary.append(reinterpret_cast<const char*>(sphere.positions.data()),
                sphere.positions.size() * 4);  // normals: the unit sphere's positions
  binary.append(reinterpret_cast<const char*>(sphere.indices.data()), sphere.indices.size() * 4);
  // p is the byte size of one vertex array, 501,501 × 12 = 6,018,012, and n is 3,000,000 indices.
  // View 1 starts at p and view 2 at 2p.
  const std::size_t p = sphere.positions.size() * 4, n = sphere.indices.size();
  // componentType 5126 is FLOAT and 5125 is UNSIGNED_INT; count p / 12 is the vertex count.
  std::string json =
      "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":" +
      std::to_string(binary.size()) +
      "}],\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,"
      "\"byteLength\":" +
      std::to_string(p) + "},{\"buffer\":0,\"byteOffset\":" + std::to_string(p) +
      ",\"byteLength\":" + std::to_string(p) +
      "},{\"buffer\":0,\"byteOffset\":" + std::to_string(2 * p) +
      ",\"byteLength\":" + std::to_string(n * 4) +
      "}],\"accessors\":[{\"bufferView\":0,\"componentType\":5126,"
      "\"count\":" +
      std::to_string(p / 12) +
      ",\"type\":\"VEC3\",\"min\":[-1,-1,-1],\"max\":"
      "[1,1,1]},{\"bufferView\":1,\"componentType\":5126,\"count\":" +
      std::to_string(p / 12) +
      ",\"type\":\"VEC3\"},{\"bufferView\":2,\"componentType\":5125,\"count\":" +
      std::to_string(n) +
      ",\"type\":\"SCALAR\"}],\"meshes\":[{\"primitives\":[{\"attributes\":"
      "{\"POSITION\":0,\"NORMAL\":1},\"indices\":2}]}],\"nodes\":[{\"mesh\":0}],\"scenes\":"
      "[{\"nodes\":[0]}],\"scene\":0}";
  // GLB chunks must be 4-byte aligned, so the JSON is padded with spaces. The binary chunk needs
  // no padding: 2p + 4n = 24,036,024 is a multiple of 4.
  json.append((4 - json.size() % 4) % 4, ' ');
  std::string glb = "glTF";
  put32(glb, 2);
  // Total length: 12-byte header, 8-byte JSON chunk header, JSON, 8-byte BIN chunk header, binary.
  put32(glb, static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + binary.size()));
  put32(glb, static_cast<std::uint32_t>(json.size()));
  glb += "JSON" + json;
  put32(glb, static_cast<std::uint32_t>(binary.size()));
  glb += std::string("BIN\0", 4) + binary;
  std::ofstream(path, std::ios::binary) << glb;
  return path;
}

// Built once per process and shared by every writer and benchmark.
const Sphere& sphere() {
  static const Sphere value = makeSphere();
  return value;
}

void BM_LoadMillionTriangleUsdc(benchmark::State& state) {
  // Written outside the timed loop, and again on every call of the benchmark function.
  const auto path = writeUsdc(sphere());
  for (auto _ : state) {
    benchmark::DoNotOptimize(orvanel::import::usd::loadUsdScene(path, {}));
  }
}
BENCHMARK(BM_LoadMillionTriangleUsdc)->Unit(benchmark::kMillisecond);

void BM_LoadMillionTriangleUsda(benchmark::State& state) {
  const auto path = writeUsda(sphere());
  for (auto _ : state) {
    benchmark::DoNotOptimize(orvanel::import::usd::loadUsdScene(path, {}));
  }
}
BENCHMARK(BM_LoadMillionTriangleUsda)->Unit(benchmark::kMillisecond);

void BM_LoadMillionTriangleGlb(benchmark::State& state) {
  const auto path = writeGlb(sphere());
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        orvanel::import::gltf::GltfSceneLoader::loadScene(path, {}, orvanel::ModelFormat::glb));
  }
}
BENCHMARK(BM_LoadMillionTriangleGlb)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // --write-models needs exactly one folder after it. Otherwise every argument goes to Google
  // Benchmark, and unrecognised ones end the run with status 1.
  if (argc == 3 && std::string_view(argv[1]) == "--write-models") {
    const std::filesystem::path folder = argv[2];
    std::filesystem::create_directories(folder);
    writeUsdc(sphere(), folder);
    writeUsda(sphere(), folder);
    writeGlb(sphere(), folder);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
