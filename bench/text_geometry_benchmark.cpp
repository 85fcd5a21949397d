// Cost of setting the gizmo's labels: each makeText call opens the font and triangulates its
// glyphs; a TextGeometryMaker opens it once.
#include <benchmark/benchmark.h>

#include "platform/scene/text_geometry.h"

namespace {

void BM_AxisLabel(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(orvanel::sg::makeText("X"));
  }
}
BENCHMARK(BM_AxisLabel)->Unit(benchmark::kMicrosecond);

// A rebuild of the gizmo sets about six labels.
void BM_SixLabels(benchmark::State& state) {
  for (auto _ : state) {
    for (const char* label : {"X", "Y", "Z", "X", "Y", "Z"}) {
      benchmark::DoNotOptimize(orvanel::sg::makeText(label));
    }
  }
}
BENCHMARK(BM_SixLabels)->Unit(benchmark::kMicrosecond);

// The same six labels from one maker, which opens the font once.
void BM_SixLabelsOneMaker(benchmark::State& state) {
  for (auto _ : state) {
    const orvanel::sg::TextGeometryMaker maker;
    for (const char* label : {"X", "Y", "Z", "X", "Y", "Z"}) {
      benchmark::DoNotOptimize(maker.make(label));
    }
  }
}
BENCHMARK(BM_SixLabelsOneMaker)->Unit(benchmark::kMicrosecond);

void BM_CurvedWordFineFlatness(benchmark::State& state) {
  const orvanel::sg::TextGeometryStyle style{
      .fontSize = 1, .flatness = 0.001, .extrusionDepth = 0.2};
  for (auto _ : state) {
    benchmark::DoNotOptimize(orvanel::sg::makeText("Orvanel 3D", style));
  }
}
BENCHMARK(BM_CurvedWordFineFlatness)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
