// Read time of the USDC (crate) reader on a generated file holding one mesh of 1,000,000
// triangles (points, face counts and integer-coded face indices), from bytes in memory to a
// layer. The generated file itself comes from the test support's crate writer.
#include "import/usd/crate/usdc_layer_reader.h"
#include "support/usdc_mesh_file.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

const std::vector<std::uint8_t>& millionTriangleFile() {
  static const std::vector<std::uint8_t> file =
      orvanel::testing::writeUsdcMeshFile(orvanel::testing::triangleGridMesh(1'000'000));
  return file;
}

void readMillionTriangleLayer(benchmark::State& state) {
  const auto& file = millionTriangleFile();
  for (auto _ : state) {
    auto layer = orvanel::import::usd::readUsdcLayer(file, "million.usdc");
    benchmark::DoNotOptimize(layer);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(file.size()));
}
BENCHMARK(readMillionTriangleLayer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
