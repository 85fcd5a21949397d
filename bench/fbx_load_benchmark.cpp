// Load time of the FBX reader: the largest FBX of Debian's assimp-testmodels, and a generated
// binary FBX holding one mesh of 1,000,000 triangles (goal: under one second).
#include "import/fbx/fbx_loader.h"
#include "import/fbx/fbx_scene_builder.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A minimal binary FBX 7.5 writer: just enough records for one mesh model.
class Writer {
 public:
  // Output buffer. Records are appended in file order, and open and close patch offsets inside it
  // by absolute position, so the file must begin at bytes[0] and nothing may be removed between an
  // open and its close.
  std::vector<std::uint8_t> bytes;

  template <typename T>
  void put(T value) {
    // Grows the buffer by sizeof(T) and copies the value's bytes in host order, which matches
    // FBX's little-endian layout on little-endian machines.
    const std::size_t at = bytes.size();
    bytes.resize(at + sizeof(T));
    std::memcpy(bytes.data() + at, &value, sizeof(T));
  }
  // String property: the type code, a 32-bit length, then the raw bytes with no terminator, so
  // embedded zero bytes are kept.
  void putText(char type, const std::string& text) {
    put<char>(type);
    put<std::uint32_t>(static_cast<std::uint32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
  }
  template <typename T>
  void putArray(char type, const std::vector<T>& values) {
    // compressBound gives the worst-case deflated size; compress2 at level 1, the fastest, then
    // shrinks `size` to the bytes it wrote, and only that prefix of `packed` is appended.
    uLongf size = compressBound(values.size() * sizeof(T));
    std::vector<std::uint8_t> packed(size);
    compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(values.data()),
              values.size() * sizeof(T), 1);
    put<char>(type);
    // Array header: element count, encoding 1 (zlib-deflated), then the compressed byte length.
    put<std::uint32_t>(static_cast<std::uint32_t>(values.size()));
    put<std::uint32_t>(1);
    put<std::uint32_t>(static_cast<std::uint32_t>(size));
    bytes.insert(bytes.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(size));
  }
  // Opens a record; `values` writes its properties. Returns the header position.
  template <typename Values>
  std::size_t open(const std::string& name, std::uint64_t valueCount, Values values) {
    // Record header: end offset (patched by close), property count, property list length (patched
    // below), then the name length in one byte.
    const std::size_t start = bytes.size();
    put<std::uint64_t>(0);
    put<std::uint64_t>(valueCount);
    put<std::uint64_t>(0);
    put<std::uint8_t>(static_cast<std::uint8_t>(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    const std::size_t valuesStart = bytes.size();
    values();
    // Bytes 16 to 23 of the header hold the property list length, which is known only after
    // `values` has run.
    const std::uint64_t length = bytes.size() - valuesStart;
    std::memcpy(bytes.data() + start + 16, &length, 8);
    return start;
  }
  void close(std::size_t start, bool hasChildren) {
    // A record with children ends in a 25-byte all-zero record, so close must come after the last
    // child and before the end offset is taken.
    if (hasChildren) {
      bytes.resize(bytes.size() + 25, 0);
    }
    const std::uint64_t end = bytes.size();
    std::memcpy(bytes.data() + start, &end, 8);
  }
};

std::vector<std::uint8_t> millionTriangleFbx() {
  // 708 × 708 = 501,264 vertices; 707 × 707 quads give 999,698 triangles.
  constexpr int kGrid = 708;  // 707 × 707 quads × 2 ≈ 1,000,000 triangles
  std::vector<double> vertices;
  vertices.reserve(kGrid * kGrid * 3);
  for (int y = 0; y < kGrid; ++y) {
    for (int x = 0; x < kGrid; ++x) {
      vertices.insert(vertices.end(), {double(x), double(y), 0.0});
    }
  }
  std::vector<std::int32_t> polygons;
  polygons.reserve(std::size_t(kGrid - 1) * (kGrid - 1) * 6);
  for (int y = 0; y + 1 < kGrid; ++y) {
    for (int x = 0; x + 1 < kGrid; ++x) {
      const int a = y * kGrid + x;
      // Each quad becomes two triangles. FBX ends each polygon with its last index
      // bitwise-negated, e.g. a = 0 gives 0, 1, ~709 (−710), 0, 709, ~708 (−709).
      polygons.insert(polygons.end(), {a, a + 1, ~(a + kGrid + 1), a, a + kGrid + 1, ~(a + kGrid)});
    }
  }
  Writer w;
  // The 20 magic characters are copied without the array's terminating zero; 0x00 0x1A 0x00 and
  // the version 7500 follow.
  const char magic[] = "Kaydara FBX Binary  ";
  w.bytes.insert(w.bytes.end(), magic, magic + 20);
  w.put<std::uint8_t>(0);
  w.put<std::uint8_t>(0x1a);
  w.put<std::uint8_t>(0);
  w.put<std::uint32_t>(7500);
  // FBXVersion is nested in FBXHeaderExtension, so the parent is closed with the child sentinel
  // only after it.
  const std::size_t header = w.open("FBXHeaderExtension", 0, [] {});
  w.close(w.open("FBXVersion", 1,
                 [&] {
                   w.put<char>('I');
                   w.put<std::int32_t>(7500);
                 }),
          false);
  w.close(header, true);
  const std::size_t objects = w.open("Objects", 0, [] {});
  const std::size_t model = w.open("Model", 3, [&] {
    w.put<char>('L');
    w.put<std::int64_t>(1);
    // Names take the form name, zero byte, byte 1, class. The length form of std::string keeps the
    // zero byte, where a plain literal would end the string there: 4 + 2 + 5 = 11 bytes.
    w.putText('S', std::string("Grid\0\1Model", 11));
    w.putText('S', "Mesh");
  });
  w.close(model, false);
  // Vertices and PolygonVertexIndex are written as children of Geometry before Geometry is closed.
  const std::size_t geometry = w.open("Geometry", 3, [&] {
    w.put<char>('L');
    w.put<std::int64_t>(2);
    w.putText('S', std::string("Grid\0\1Geometry", 14));
    w.putText('S', "Mesh");
  });
  w.close(w.open("Vertices", 1, [&] { w.putArray('d', vertices); }), false);
  w.close(w.open("PolygonVertexIndex", 1, [&] { w.putArray('i', polygons); }), false);
  w.close(geometry, true);
  w.close(objects, true);
  const std::size_t connections = w.open("Connections", 0, [] {});
  // Object-object connections: model 1 to the root 0, and geometry 2 to model 1.
  for (const auto& [source, destination] : {std::pair<std::int64_t, std::int64_t>{1, 0}, {2, 1}}) {
    w.close(w.open("C", 3,
                   [&] {
                     w.putText('S', "OO");
                     w.put<char>('L');
                     w.put<std::int64_t>(source);
                     w.put<char>('L');
                     w.put<std::int64_t>(destination);
                   }),
            false);
  }
  w.close(connections, true);
  // After the last top-level record come a 25-byte null record and 16 more zero bytes.
  w.bytes.resize(w.bytes.size() + 25 + 16, 0);
  return w.bytes;
}

// Only a file larger than the current best is trial-loaded, and one that throws is skipped. The
// result is the largest file that loads, or an empty path when the folder is missing or nothing
// loads.
std::filesystem::path largestTestFile() {
  std::filesystem::path largest;
  std::uintmax_t largestSize = 0;
  const std::filesystem::path models = "/usr/share/assimp/models/FBX";
  if (!std::filesystem::exists(models)) {
    return largest;
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(models)) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && (extension == ".fbx" || extension == ".FBX") &&
        entry.file_size() > largestSize) {
      try {
        orvanel::import::fbx::loadFile(entry.path());
      } catch (...) {
        continue;  // only files that load are measured
      }
      largest = entry.path();
      largestSize = entry.file_size();
    }
  }
  return largest;
}

void BM_LoadLargestTestFile(benchmark::State& state) {
  // Static, so the scan and its trial loads run once per process, on the first call.
  static const std::filesystem::path path = largestTestFile();
  if (path.empty()) {
    state.SkipWithError("no FBX test models installed");
    return;
  }
  state.SetLabel(path.filename().string());
  for (auto _ : state) {
    benchmark::DoNotOptimize(orvanel::import::fbx::loadFile(path));
  }
}
BENCHMARK(BM_LoadLargestTestFile)->Unit(benchmark::kMillisecond);

const std::filesystem::path& millionTrianglePath() {
  // Generated and written to the temporary directory once per process; both million-triangle
  // benchmarks reuse the file.
  static const std::filesystem::path path = [] {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "orvanel-million-triangles.fbx";
    const std::vector<std::uint8_t> bytes = millionTriangleFbx();
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return file;
  }();
  return path;
}

void BM_LoadMillionTriangleBinary(benchmark::State& state) {
  const std::filesystem::path& path = millionTrianglePath();
  std::size_t triangles = 0;
  for (auto _ : state) {
    const orvanel::import::fbx::Scene scene = orvanel::import::fbx::loadFile(path);
    // front() needs the scene to hold at least one mesh; the counter reports the count from the
    // last iteration.
    triangles = scene.meshes.front().numTriangles;
    benchmark::DoNotOptimize(triangles);
  }
  state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_LoadMillionTriangleBinary)->Unit(benchmark::kMillisecond);

// The same file through the scene builder: reading plus triangulation into scene geometry.
void BM_BuildMillionTriangleScene(benchmark::State& state) {
  const std::filesystem::path& path = millionTrianglePath();
  for (auto _ : state) {
    benchmark::DoNotOptimize(orvanel::import::fbx::FbxSceneBuilder::loadScene(path, {}));
  }
}
BENCHMARK(BM_BuildMillionTriangleScene)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
