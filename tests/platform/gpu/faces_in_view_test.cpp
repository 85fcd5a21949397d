// What a frame's primitives amount to in its view, told from its plan, checked against what the
// renderer draws of the same scene: a view told to draw something covers pixels, one whose faces
// are all culled or out of view covers none.
#include "platform/gpu/faces_in_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gpu/offscreen_renderer.h"
#include "support/render_scene_fixture.h"

namespace orvanel::gpu {
namespace {

using testing::coveredPixels;
using testing::SceneFixture;

constexpr double kPi = 3.14159265358979323846;

std::shared_ptr<sg::Material> opaque() {
  return SceneFixture::constantMaterial({1, 1, 1, 1});
}

// One element of `type` over the vertices, with an opaque single-sided material.
std::shared_ptr<sg::Geometry> shape(sg::PrimitiveType type, std::vector<float> vertices,
                                    std::vector<std::uint32_t> indices,
                                    std::vector<std::uint32_t> polygonCounts = {}) {
  auto positions = sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3, std::move(vertices));
  auto element = sg::GeometryElement::make(type, std::move(indices), std::move(polygonCounts));
  auto geometry = sg::Geometry::make({positions}, {element});
  geometry->setMaterials({opaque()});
  return geometry;
}

// The fixture's unit square turned to face away from the camera.
std::shared_ptr<sg::Node> addBackSquare(SceneFixture& f, glm::dvec3 position) {
  // Rotating by kPi about the y axis turns the quad's front away from the camera, which looks down
  // −z: squares at z = −2 are in view and one at z = 2 is behind it.
  auto node = f.add(SceneFixture::quad(0.5, opaque()), position);
  node->setEulerAngles({0, kPi, 0});
  return node;
}

// One scene and the answer facesInView must give for it; name labels failures through
// SCOPED_TRACE, and build adds nodes to a fresh fixture.
struct Case {
  const char* name;
  std::function<void(SceneFixture&)> build;
  FacesInView expected;
};

const Case kCases[] = {
    {"square facing the camera",
     [](SceneFixture& f) {
       f.add(SceneFixture::quad(0.5, opaque()), {0, 0, -2});
     },
     FacesInView::someDrawn},
    {"square facing away",
     [](SceneFixture& f) {
       addBackSquare(f, {0, 0, -2});
     },
     FacesInView::allCulled},
    {"square facing away, double-sided",
     [](SceneFixture& f) {
       // Double-sided, the back face is drawn, so turning the square away no longer culls it.
       addBackSquare(f, {0, 0, -2})->geometry()->materials()[0]->isDoubleSided = true;
     },
     FacesInView::someDrawn},
    {"square facing away, material culls fronts",
     [](SceneFixture& f) {
       // Culling fronts instead of backs lets the turned square's back face be drawn.
       addBackSquare(f, {0, 0, -2})->geometry()->materials()[0]->cullMode = sg::CullMode::front;
     },
     FacesInView::someDrawn},
    {"square facing the camera, material culls fronts",
     [](SceneFixture& f) {
       auto material = opaque();
       material->cullMode = sg::CullMode::front;
       f.add(SceneFixture::quad(0.5, material), {0, 0, -2});
     },
     FacesInView::allCulled},
    // Mirroring turns the winding on screen, and the renderer's front face with it.
    {"mirrored square facing the camera",
     [](SceneFixture& f) {
       f.add(SceneFixture::quad(0.5, opaque()), {0, 0, -2})->setScale({-1, 1, 1});
     },
     FacesInView::someDrawn},
    {"mirrored square facing away",
     [](SceneFixture& f) {
       addBackSquare(f, {0, 0, -2})->setScale({-1, 1, 1});
     },
     FacesInView::allCulled},
    {"square behind the camera",
     [](SceneFixture& f) {
       f.add(SceneFixture::quad(0.5, opaque()), {0, 0, 2});
     },
     FacesInView::none},
    {"square beside the view",
     [](SceneFixture& f) {
       f.add(SceneFixture::quad(0.5, opaque()), {10, 0, -2});
     },
     FacesInView::none},
    {"square beyond the far plane",
     [](SceneFixture& f) {
       f.add(SceneFixture::quad(0.5, opaque()), {0, 0, -20000});
     },
     FacesInView::none},
    // A face through the eye, and one whose corners lie on a line, cover no pixel.
    {"square seen edge-on",
     [](SceneFixture& f) {
       // A quarter turn about y puts the square's plane through the eye, so on screen it is a line
       // with no area.
       f.add(SceneFixture::quad(0.5, opaque()), {0, 0, -2})->setEulerAngles({0, kPi / 2, 0});
     },
     FacesInView::edgeOn},
    {"triangle without area",
     [](SceneFixture& f) {
       // The corners (0,0), (0.25,0.25) and (−0.5,−0.5) all lie on y = x, so the triangle has zero
       // area.
       f.add(shape(sg::PrimitiveType::triangles, {0, 0, 0, 0.25f, 0.25f, 0, -0.5f, -0.5f, 0},
                   {0, 1, 2}),
             {0, 0, -2});
     },
     FacesInView::edgeOn},
    {"square facing away beside a square seen edge-on",
     [](SceneFixture& f) {
       // A culled face beside an edge-on one yields allCulled, not edgeOn: when both occur,
       // allCulled is the answer.
       addBackSquare(f, {0.6, 0, -2});
       f.add(SceneFixture::quad(0.5, opaque()), {0, 0, -2})->setEulerAngles({0, kPi / 2, 0});
     },
     FacesInView::allCulled},
    {"hidden square",
     [](SceneFixture& f) {
       f.add(SceneFixture::quad(0.5, opaque()), {0, 0, -2})->setHidden(true);
     },
     FacesInView::none},
    {"square facing away, another facing the camera beside the view",
     [](SceneFixture& f) {
       // The front-facing square at x = 10 is out of view and does not count, so the answer is
       // that of the culled square alone.
       addBackSquare(f, {0, 0, -2});
       f.add(SceneFixture::quad(0.5, opaque()), {10, 0, -2});
     },
     FacesInView::allCulled},
    {"square facing away and a line in view",
     [](SceneFixture& f) {
       addBackSquare(f, {0, 0, -2});
       // A line has no facing to cull, so one in view makes the answer someDrawn even beside a
       // culled square.
       f.add(shape(sg::PrimitiveType::line, {-0.5f, 0, 0, 0.5f, 0, 0}, {0, 1}), {0, 0, -2});
     },
     FacesInView::someDrawn},
    // The first triangle of the strip is degenerate; the second is wound the other way round,
    // clockwise on screen here.
    {"strip whose second triangle faces away",
     [](SceneFixture& f) {
       // Vertices 0 and 1 are both (−0.5,−0.5), which is what makes the first triangle degenerate.
       f.add(shape(sg::PrimitiveType::triangleStrip,
                   {-0.5f, -0.5f, 0, -0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0, 0.5f, 0}, {0, 1, 2, 3}),
             {0, 0, -2});
     },
     FacesInView::allCulled},
    {"polygon facing the camera",
     [](SceneFixture& f) {
       // The polygon count {4} makes the four indices one polygon; in the order 0, 1, 2, 3 its
       // corners run counterclockwise as seen from the camera.
       f.add(shape(sg::PrimitiveType::polygon,
                   {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0}, {0, 1, 2, 3},
                   {4}),
             {0, 0, -2});
     },
     FacesInView::someDrawn},
    {"polygon facing away",
     [](SceneFixture& f) {
       // The same corners listed 3, 2, 1, 0 run clockwise, so this polygon faces away and is
       // culled.
       f.add(shape(sg::PrimitiveType::polygon,
                   {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0}, {3, 2, 1, 0},
                   {4}),
             {0, 0, -2});
     },
     FacesInView::allCulled},
    {"orthographic, square facing the camera",
     [](SceneFixture& f) {
       // The projection switch lives on the fixture's camera, so each case must start from a fresh
       // fixture for it not to leak into later cases.
       f.camera->camera()->usesOrthographicProjection = true;
       f.add(SceneFixture::quad(0.5, opaque()), {0, 0, -2});
     },
     FacesInView::someDrawn},
    {"orthographic, square facing away",
     [](SceneFixture& f) {
       f.camera->camera()->usesOrthographicProjection = true;
       addBackSquare(f, {0, 0, -2});
     },
     FacesInView::allCulled},
};

// Only someDrawn promises pixels; allCulled, edgeOn and none must all leave the 32 × 32 picture
// empty, so the renderer confirms each answer.
TEST(FacesInViewTest, AgreesWithWhatTheRendererDraws) {
  OffscreenRenderer renderer;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SceneFixture fixture;
    c.build(fixture);
    EXPECT_EQ(facesInView(*fixture.scene, *fixture.camera, 32, 32), c.expected);
    const int covered = coveredPixels(renderer.render(*fixture.scene, *fixture.camera, 32, 32));
    if (c.expected == FacesInView::someDrawn) {
      EXPECT_GT(covered, 0);
    } else {
      EXPECT_EQ(covered, 0);
    }
  }
}

// With an infinite corner the facing cannot be worked out, so facesInView answers someDrawn
// instead of claiming the triangle is culled.
TEST(FacesInViewTest, ACornerThatIsNoFiniteNumberMayBeDrawn) {
  // The driver's clipping decides what becomes of it; nothing is claimed about the view.
  SceneFixture fixture;
  const float infinity = std::numeric_limits<float>::infinity();
  fixture.add(shape(sg::PrimitiveType::triangles, {0, 0, 0, infinity, 0, 0, 0, 0.5f, 0}, {0, 2, 1}),
              {0, 0, -2});
  EXPECT_EQ(facesInView(*fixture.scene, *fixture.camera, 32, 32), FacesInView::someDrawn);
}

TEST(FacesInViewTest, ALongWalkPassesCheckpointsThatMayStopIt) {
  // 70,000 triangles facing away: every one is looked at, in more than one piece.
  constexpr int kTriangles = 70'000;
  std::vector<float> vertices;
  // Every triangle repeats (−0.5,−0.5), (−0.5,0.5), (0.5,−0.5): the edges (0,1) and (1,0) from the
  // first corner have cross product −1, so each is clockwise and faces away.
  for (int i = 0; i < kTriangles; ++i) {
    vertices.insert(vertices.end(), {-0.5f, -0.5f, 0, -0.5f, 0.5f, 0, 0.5f, -0.5f, 0});
  }
  SceneFixture fixture;
  auto positions = sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3, vertices);
  // makeSequential is given 3 × 70,000 = 210,000 indices instead of a written-out index list.
  auto geometry = sg::Geometry::make(
      {positions}, {sg::GeometryElement::makeSequential(
                       sg::PrimitiveType::triangles, static_cast<std::uint32_t>(3 * kTriangles))});
  geometry->setMaterials({opaque()});
  fixture.add(geometry, {0, 0, -2});

  int checkpoints = 0;
  // The callback runs at each checkpoint of the walk; for 70,000 triangles it must run exactly
  // once and still reach allCulled.
  EXPECT_EQ(facesInView(*fixture.scene, *fixture.camera, 32, 32, [&] { ++checkpoints; }),
            FacesInView::allCulled);
  EXPECT_EQ(checkpoints, 1);
  // An exception thrown by the callback leaves facesInView, and that is how a caller stops a long
  // walk.
  EXPECT_THROW(facesInView(*fixture.scene, *fixture.camera, 32, 32,
                           [] { throw std::runtime_error("stopped"); }),
               std::runtime_error);
}

}  // namespace
}  // namespace orvanel::gpu
