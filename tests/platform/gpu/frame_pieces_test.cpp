// Frames drawn in pieces: the picture is the one a single draw makes, the run can stop between
// pieces, and a frame that would cover more than its budget is refused before anything is drawn.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <vector>

#include "platform/gpu/offscreen_renderer.h"
#include "platform/memory/work_budget.h"
#include "platform/memory/work_budget_error.h"
#include "platform/process/process_cancellation.h"
#include "support/render_scene_fixture.h"

namespace orvanel::gpu {
namespace {

using testing::coveredPixels;
using testing::SceneFixture;

constexpr int kSize = 64;

// Pieces so large that every frame of these tests is one piece.
constexpr detail::FramePieceLimits kWhole{UINT32_MAX, UINT64_MAX};

// Asking the run to stop sets a flag of the process; each test that asks clears it again.
struct ProcessCancellationCleared {
  ~ProcessCancellationCleared() { orvanel::detail::processCancellationSignal.store(0); }
};

class FramePiecesTest : public ::testing::Test, public SceneFixture {
 protected:
  // A geometry of positions and RGBA colours drawn as one element of `type`.
  static std::shared_ptr<sg::Geometry> shape(sg::PrimitiveType type, std::vector<float> positions,
                                             std::vector<float> colors,
                                             std::vector<std::uint32_t> indices,
                                             std::shared_ptr<sg::Material> material,
                                             std::vector<std::uint32_t> polygonCounts = {}) {
    auto geometry = sg::Geometry::make(
        {sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3, std::move(positions)),
         sg::GeometrySource::make(sg::GeometrySemantic::color, 4, std::move(colors))},
        {sg::GeometryElement::make(type, std::move(indices), std::move(polygonCounts))});
    geometry->setMaterials({std::move(material)});
    return geometry;
  }

  // Every kind of primitive, where the order and the winding of each part show in the picture:
  // translucent quads blended over one another in one element, a one-sided zigzag strip whose
  // every other triangle is wound the other way round, a polygon, lines, points and a quad drawn
  // as its edges.
  void buildMixedScene() {
    auto glass = constantMaterial({1, 1, 1, 1});
    glass->transparency = 0.5;
    std::vector<float> positions;
    std::vector<float> colors;
    std::vector<std::uint32_t> indices;
    for (std::uint32_t q = 0; q < 3; ++q) {
      const float x = -0.9f + 0.3f * float(q);
      const float z = -1.0f + 0.01f * float(q);
      positions.insert(positions.end(),
                       {x, -0.9f, z, x + 0.6f, -0.9f, z, x + 0.6f, -0.3f, z, x, -0.3f, z});
      for (int corner = 0; corner < 4; ++corner) {
        colors.insert(colors.end(), {q == 0 ? 1.0f : 0, q == 1 ? 1.0f : 0, q == 2 ? 1.0f : 0, 1});
      }
      const std::uint32_t base = 4 * q;
      indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    add(shape(sg::PrimitiveType::triangles, positions, colors, indices, glass), {});

    std::vector<float> zigzag;
    std::vector<float> shades;
    std::vector<std::uint32_t> strip;
    for (std::uint32_t i = 0; i < 10; ++i) {
      zigzag.insert(zigzag.end(), {0.15f * float(i) - 0.8f, i % 2 == 0 ? 0.1f : 0.5f, -1});
      shades.insert(shades.end(), {0.1f * float(i), 1, 1 - 0.1f * float(i), 1});
      strip.push_back(i);
    }
    add(shape(sg::PrimitiveType::triangleStrip, zigzag, shades, strip,
              constantMaterial({1, 1, 1, 1})),
        {});

    const std::vector<float> pentagon = {0.3f, -0.9f, -1,    0.8f, -0.9f, -1,    0.9f, -0.5f,
                                         -1,   0.55f, -0.2f, -1,   0.2f,  -0.5f, -1};
    const std::vector<float> warm(20, 0.7f);
    add(shape(sg::PrimitiveType::polygon, pentagon, warm, {0, 1, 2, 3, 4},
              constantMaterial({1, 0.5, 0, 1}), {5}),
        {});

    add(shape(sg::PrimitiveType::line,
              {-0.9f, 0.7f, -1, 0.9f, 0.9f, -1, -0.9f, 0.9f, -1, 0.9f, 0.6f, -1},
              std::vector<float>(16, 1.0f), {0, 1, 2, 3}, constantMaterial({0, 1, 1, 1})),
        {});
    auto points = shape(sg::PrimitiveType::point, {0.6f, 0.2f, -1, 0.7f, 0.3f, -1, 0.8f, 0.2f, -1},
                        std::vector<float>(12, 1.0f), {0, 1, 2}, constantMaterial({1, 0, 1, 1}));
    points->elements()[0]->setPointSize(3);
    points->elements()[0]->setMaximumPointScreenSpaceRadius(2);
    add(points, {});

    auto edges = quad(0.2, constantMaterial({1, 1, 0, 1}));
    edges->firstMaterial()->fillMode = sg::FillMode::lines;
    add(edges, {0.6, 0.6, -1});
  }

  image::RgbaImage renderWith(detail::FramePieceLimits pieces, int* piecesFinished = nullptr) {
    FramePieceOptions options;
    options.limits = pieces;
    if (piecesFinished != nullptr) {
      options.betweenPieces = [piecesFinished] { ++*piecesFinished; };
    }
    OffscreenRenderer renderer({}, options);
    return renderer.render(*scene, *camera, kSize, kSize);
  }
};

TEST_F(FramePiecesTest, PiecesDrawTheSamePictureAsOneDraw) {
  buildMixedScene();
  const image::RgbaImage whole = renderWith(kWhole);
  ASSERT_GT(coveredPixels(whole), 800);
  const struct {
    const char* label;
    detail::FramePieceLimits pieces;
  } cases[] = {
      {"one primitive a piece", {1, UINT64_MAX}},
      {"three primitives a piece", {3, UINT64_MAX}},
      {"forty pixels a piece", {UINT32_MAX, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    int finished = 0;
    EXPECT_EQ(renderWith(c.pieces, &finished).pixels, whole.pixels);
    EXPECT_GT(finished, 4);
  }
}

TEST_F(FramePiecesTest, ARunToldToStopEndsTheFrameAtTheNextPieceAndTheRendererDrawsOnAfter) {
  const ProcessCancellationCleared cleared;
  buildMixedScene();
  int finished = 0;
  int stopAfter = 2;
  FramePieceOptions options;
  options.limits = {1, UINT64_MAX};
  options.betweenPieces = [&finished, &stopAfter] {
    if (++finished == stopAfter) {
      requestProcessCancellation(SIGINT);
    }
  };
  OffscreenRenderer renderer({}, options);
  EXPECT_THROW(renderer.render(*scene, *camera, kSize, kSize), RenderCancelledError);
  // The check after the third piece stopped the frame before anything more was drawn.
  EXPECT_EQ(finished, 2);

  orvanel::detail::processCancellationSignal.store(0);
  stopAfter = 0;
  EXPECT_EQ(renderer.render(*scene, *camera, kSize, kSize).pixels, renderWith(kWhole).pixels);
}

TEST_F(FramePiecesTest, AFrameCoveringMoreThanItsBudgetIsRefusedBeforeAnythingIsDrawn) {
  // Full-view quads stacked in one element, one more than the frame's allowance takes (each
  // covers the view's 64 × 64 pixels and half its outline).
  memory::WorkBudget oneFrame;
  oneFrame.addFramePixels(kSize * kSize);
  const std::uint64_t limit = oneFrame.limit(memory::WorkBudget::Measure::coveredPixels);
  const std::uint64_t quads = limit / (kSize * kSize + 2 * kSize) + 1;
  std::vector<std::uint32_t> indices;
  for (std::uint64_t q = 0; q < quads; ++q) {
    indices.insert(indices.end(), {0, 1, 2, 0, 2, 3});
  }
  auto stack = quad(1.5, constantMaterial({1, 1, 1, 1}));
  stack = sg::Geometry::make(stack->sources(),
                             {sg::GeometryElement::make(sg::PrimitiveType::triangles, indices)});
  add(stack, {0, 0, -1});

  int finished = 0;
  try {
    renderWith({}, &finished);
    FAIL() << quads << " full-view quads were drawn";
  } catch (const memory::WorkBudgetError& error) {
    EXPECT_EQ(error.measure(), memory::WorkBudget::Measure::coveredPixels);
    EXPECT_EQ(error.description(),
              "The model could not be drawn: its picture would cover more than " +
                  std::to_string(limit) +
                  " pixels, counting each surface drawn over another, the most a picture of its "
                  "size may cover.");
  }
  EXPECT_EQ(finished, 0);
}

}  // namespace
}  // namespace orvanel::gpu
