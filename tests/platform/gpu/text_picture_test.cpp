// Text geometry drawn by the off-screen renderer: letters appear upright, unmirrored, facing the
// camera, with their counters left open.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/gpu/offscreen_renderer.h"
#include "platform/scene/text_geometry.h"
#include "support/render_scene_fixture.h"

namespace orvanel::gpu {
namespace {

using testing::pixelAt;
using testing::Rgba;
using testing::SceneFixture;

constexpr int kSize = 128;
constexpr Rgba kInk{255, 255, 255, 255};
constexpr Rgba kNothing{0, 0, 0, 0};

// A point of the text relative to its bounding box: 0 at the left or bottom, 1 at the right or
// top.
struct Probe {
  double u;
  double v;
  bool inked;
  const char* where;
};

struct LetterCase {
  std::string text;
  double depth;
  std::vector<Probe> probes;
};

class TextPictureTest : public ::testing::Test, public SceneFixture {
 protected:
  OffscreenRenderer renderer;
};

TEST_F(TextPictureTest, LettersAppearWhereTheirGlyphsLie) {
  const std::vector<Probe> l = {
      {0.1, 0.5, true, "stem"}, {0.9, 0.08, true, "foot"}, {0.8, 0.8, false, "beside the stem"}};
  const std::vector<Probe> o = {{0.5, 0.5, false, "counter"},
                                {0.06, 0.5, true, "left bowl"},
                                {0.94, 0.5, true, "right bowl"},
                                {0.5, 0.97, true, "top"},
                                {0.5, 0.03, true, "bottom"}};
  const LetterCase cases[] = {{"L", 0, l}, {"O", 0, o}, {"O", 0.3, o}};
  for (const LetterCase& c : cases) {
    SCOPED_TRACE(c.text + " extruded " + std::to_string(c.depth));
    scene = sg::Scene::make();
    auto geometry = sg::makeText(c.text, {.extrusionDepth = c.depth});
    geometry->setMaterials({constantMaterial({1, 1, 1, 1})});
    const sg::BoundingBox box = geometry->boundingBox().value();
    // Centre the letter's front face one unit in front of the camera, where the view spans
    // −1 … 1 (64 pixels per unit).
    const glm::dvec3 centre = (box.min + box.max) / 2.0;
    add(geometry, glm::dvec3(-centre.x, -centre.y, -1.0 - box.max.z));
    const image::RgbaImage image = renderer.render(*scene, *camera, kSize, kSize);

    auto pixelOf = [&](double x, double y) {
      return std::pair{static_cast<int>(std::floor((x - centre.x + 1.0) * kSize / 2)),
                       static_cast<int>(std::floor((1.0 - (y - centre.y)) * kSize / 2))};
    };
    for (const Probe& probe : c.probes) {
      const auto [px, py] = pixelOf(box.min.x + probe.u * (box.max.x - box.min.x),
                                    box.min.y + probe.v * (box.max.y - box.min.y));
      EXPECT_EQ(pixelAt(image, px, py), probe.inked ? kInk : kNothing) << probe.where;
    }
    // Nothing is drawn outside the box, and the box is drawn into.
    const auto [left, top] = pixelOf(box.min.x, box.max.y);
    const auto [right, bottom] = pixelOf(box.max.x, box.min.y);
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const bool inked = pixelAt(image, x, y)[3] != 0;
        const bool inBox = x >= left - 1 && x <= right + 1 && y >= top - 1 && y <= bottom + 1;
        (inBox ? inside : outside) += inked;
      }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, (right - left) * (bottom - top) / 4);
  }
}

}  // namespace
}  // namespace orvanel::gpu
