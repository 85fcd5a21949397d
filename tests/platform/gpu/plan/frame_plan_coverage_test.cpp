#include "platform/gpu/frame_plan_coverage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "platform/gpu/frame_plan.h"
#include "platform/memory/work_budget.h"
#include "platform/memory/work_budget_error.h"
#include "support/render_scene_fixture.h"

namespace orvanel::gpu::detail {
namespace {

using gpu::testing::SceneFixture;

// The fixture's camera on a 64 × 32 viewport: 16 pixels per unit at distance 1, the view spanning
// ±2 across and ±1 up and down there. A quad of half-size 0.5 at distance 1 covers 16 × 16
// pixels; the edges of its two triangles are its own four sides of 16 pixels and the diagonal
// (16 pixels along either axis) twice: it costs 256 + (64 + 2 · 16) / 2.
constexpr int kWidth = 64;
constexpr int kHeight = 32;
constexpr double kDiagonal = 16;
constexpr double kQuadInView = 256 + 32 + kDiagonal;

class FramePlanCoverageTest : public ::testing::Test, public SceneFixture {
 protected:
  FramePlan plan(FramePieceLimits pieces = {}, memory::WorkBudget* budget = nullptr) {
    FrameSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.pieces = pieces;
    settings.budget = budget;
    settings.reversedDepth = reversedDepth;
    return planFrame(*scene->rootNode(), *camera, settings);
  }

  // Depth as the device maps it: 1 … 0 with clip control, else OpenGL's −1 … 1.
  bool reversedDepth = true;

  static std::shared_ptr<sg::Material> white() { return constantMaterial({1, 1, 1, 1}); }

  // A geometry of the positions (x, y, z each) drawn as one element of `type`.
  static std::shared_ptr<sg::Geometry> shape(sg::PrimitiveType type, std::vector<float> positions,
                                             std::vector<std::uint32_t> indices,
                                             std::vector<std::uint32_t> polygonCounts = {}) {
    auto geometry = sg::Geometry::make(
        {sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3, std::move(positions))},
        {sg::GeometryElement::make(type, std::move(indices), std::move(polygonCounts))});
    geometry->setMaterials({white()});
    return geometry;
  }

  // The quad's two triangles `copies` times over, in one element.
  static std::shared_ptr<sg::Geometry> repeatedQuad(int copies) {
    std::vector<std::uint32_t> indices;
    for (int i = 0; i < copies; ++i) {
      indices.insert(indices.end(), {0, 1, 2, 0, 2, 3});
    }
    return shape(sg::PrimitiveType::triangles,
                 {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0}, indices);
  }
};

TEST_F(FramePlanCoverageTest, EachPrimitiveCostsWhatItCoversInsideTheView) {
  constexpr double kHalfTurn = std::numbers::pi;
  struct Case {
    const char* label;
    std::function<void(FramePlanCoverageTest&)> build;
    double expected;
  };
  const Case cases[] = {
      {"a quad in view",
       [](auto& t) {
         t.add(quad(0.5, white()), {0, 0, -1});
       },
       kQuadInView},
      // The 8 × 16 pixels left of the right edge, the diagonal cut in half.
      {"a quad half past the right edge",
       [](auto& t) {
         t.add(quad(0.5, white()), {2, 0, -1});
       },
       8 * 16 + (8 + 16) + kDiagonal / 2},
      {"a quad wholly beside the view",
       [](auto& t) {
         t.add(quad(0.5, white()), {3, 0, -1});
       },
       0},
      {"a quad behind the camera",
       [](auto& t) {
         t.add(quad(0.5, white()), {0, 0, 1});
       },
       0},
      {"a quad past the far plane",
       [](auto& t) {
         t.add(quad(20000, white()), {0, 0, -20000});
       },
       0},
      {"a one-sided quad seen from behind",
       [](auto& t) {
         t.add(quad(0.5, white()), {0, 0, -1})->setEulerAngles({0, kHalfTurn, 0});
       },
       0},
      {"a double-sided quad seen from behind",
       [](auto& t) {
         auto material = white();
         material->isDoubleSided = true;
         t.add(quad(0.5, material), {0, 0, -1})->setEulerAngles({0, kHalfTurn, 0});
       },
       kQuadInView},
      {"a quad whose front faces are culled",
       [](auto& t) {
         auto material = white();
         material->cullMode = sg::CullMode::front;
         t.add(quad(0.5, material), {0, 0, -1});
       },
       0},
      {"a mirrored quad keeps its front",
       [](auto& t) {
         t.add(quad(0.5, white()), {0, 0, -1})->setScale({-1, 1, 1});
       },
       kQuadInView},
      // The floor's near edge lies behind the camera; what is left is the view's lower half up
      // to the floor's far edge at the horizon (64 × 15.984 pixels), and its diagonal runs from
      // the view's lower edge to that horizon.
      {"a floor reaching behind the camera",
       [](auto& t) {
         auto material = white();
         material->isDoubleSided = true;
         t.add(quad(1000, material), {0, -1, 0})->setEulerAngles({-kHalfTurn / 2, 0, 0});
       },
       64 * 15.984 + 64 + 15.984 + 15.984},
      {"an orthographic view of a far quad",
       [](auto& t) {
         t.camera->camera()->usesOrthographicProjection = true;
         t.camera->camera()->orthographicScale = 1;
         t.add(quad(0.5, white()), {0, 0, -50});
       },
       kQuadInView},
      {"a sliver costs its length",
       [](auto& t) {
         t.add(shape(sg::PrimitiveType::triangles, {-1, 0, -1, 1, 0, -1, 1, 0.001f, -1}, {0, 1, 2}),
               {});
       },
       32.3},
      {"a quad drawn as its edges",
       [](auto& t) {
         auto geometry = quad(0.5, white());
         geometry->firstMaterial()->fillMode = sg::FillMode::lines;
         t.add(geometry, {0, 0, -1});
       },
       6 * 17},
      {"a line across the view, clipped at both sides",
       [](auto& t) {
         t.add(shape(sg::PrimitiveType::line, {-3, 0, -1, 3, 0, -1}, {0, 1}), {});
       },
       64 + 1},
      {"points of 4 pixels, one of them out of sight",
       [](auto& t) {
         auto geometry = shape(sg::PrimitiveType::point,
                               {0, 0, -1, 0.5f, 0, -1, -0.5f, 0, -1, 5, 0, -1}, {0, 1, 2, 3});
         auto& element = *geometry->elements()[0];
         element.setPointSize(4);
         element.setMaximumPointScreenSpaceRadius(10);
         t.add(geometry, {});
       },
       3 * 16},
  };
  for (const bool reversed : {true, false}) {
    reversedDepth = reversed;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (reversed ? ", reversed depth" : ""));
      scene = sg::Scene::make();
      camera->camera()->usesOrthographicProjection = false;
      c.build(*this);
      const FramePlan frame = plan();
      ASSERT_EQ(frame.draws.size(), 1u);
      EXPECT_NEAR(static_cast<double>(frame.draws[0].coveredPixels), c.expected, 1.0);
      EXPECT_EQ(frame.coveredPixels, frame.draws[0].coveredPixels);
    }
  }
}

TEST_F(FramePlanCoverageTest, StripsAndPolygonsCostTheTrianglesTheyAreDrawnAs) {
  // The quad's corners as a strip of two triangles (the second wound the other way round, as
  // drawn) and as one polygon: each costs the quad, and nothing when seen from behind.
  const std::vector<float> corners = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0,
                                      -0.5f, 0.5f,  0, 0.5f, 0.5f,  0};
  const std::shared_ptr<sg::Geometry> shapes[] = {
      shape(sg::PrimitiveType::triangleStrip, corners, {0, 1, 2, 3}),
      shape(sg::PrimitiveType::polygon, corners, {0, 1, 3, 2}, {4}),
  };
  for (const auto& geometry : shapes) {
    scene = sg::Scene::make();
    auto node = add(geometry, {0, 0, -1});
    EXPECT_NEAR(static_cast<double>(plan().coveredPixels), kQuadInView, 1.0);
    node->setEulerAngles({0, std::numbers::pi, 0});
    EXPECT_EQ(plan().coveredPixels, 0u);
  }
}

TEST_F(FramePlanCoverageTest, PiecesEndAtEitherLimitAndRunOnFromDrawToDraw) {
  // Each triangle of the quad costs 128 + (16 + 16 + 16) / 2 = 152 pixels.
  struct Case {
    const char* label;
    FramePieceLimits limits;
    std::vector<std::uint32_t> firstEnds;
    std::vector<std::uint32_t> secondEnds;
  };
  const Case cases[] = {
      {"three primitives a piece", {3, 1'000'000}, {3}, {2, 5}},
      {"two triangles' pixels a piece", {100, 400}, {2}, {0, 2, 4}},
      {"a triangle larger than a piece is a piece alone",
       {100, 100},
       {1, 2, 3},
       {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    scene = sg::Scene::make();
    add(repeatedQuad(2), {0, 0, -1});
    add(repeatedQuad(3), {0, 0, -1});
    const FramePlan frame = plan(c.limits);
    ASSERT_EQ(frame.draws.size(), 2u);
    EXPECT_EQ(frame.draws[0].pieceEnds, c.firstEnds);
    EXPECT_EQ(frame.draws[1].pieceEnds, c.secondEnds);
  }
}

TEST_F(FramePlanCoverageTest, AStripIsOnlyCutWhereItsWindingStartsAfresh) {
  std::vector<float> zigzag;
  for (int i = 0; i < 8; ++i) {
    zigzag.insert(zigzag.end(), {0.1f * float(i), i % 2 == 0 ? 0.0f : 0.2f, -1});
  }
  add(shape(sg::PrimitiveType::triangleStrip, zigzag, {0, 1, 2, 3, 4, 5, 6, 7}), {});
  EXPECT_EQ(plan({1, 1'000'000}).draws[0].pieceEnds, (std::vector<std::uint32_t>{2, 4}));
}

TEST_F(FramePlanCoverageTest, AFramePastItsBudgetIsRefusedAtTheDrawThatPassesIt) {
  memory::WorkBudget::Allowances allowances{};
  // Each quad costs 304 pixels.
  allowances[static_cast<std::size_t>(memory::WorkBudget::Measure::coveredPixels)] = {500, 0, 0};
  add(quad(0.5, white()), {0, 0, -1});
  add(quad(0.5, white()), {0, 0, -1.0001});

  memory::WorkBudget budget(0, {}, allowances);
  budget.addFramePixels(kWidth * kHeight);
  try {
    plan({}, &budget);
    FAIL() << "the second quad was allowed";
  } catch (const memory::WorkBudgetError& error) {
    EXPECT_EQ(error.measure(), memory::WorkBudget::Measure::coveredPixels);
    EXPECT_EQ(error.limit(), 500u);
  }
  EXPECT_EQ(budget.used(memory::WorkBudget::Measure::coveredPixels), 304u);

  allowances[static_cast<std::size_t>(memory::WorkBudget::Measure::coveredPixels)] = {608, 0, 0};
  memory::WorkBudget enough(0, {}, allowances);
  enough.addFramePixels(kWidth * kHeight);
  EXPECT_EQ(plan({}, &enough).coveredPixels, 608u);
}

}  // namespace
}  // namespace orvanel::gpu::detail
