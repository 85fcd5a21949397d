// The pose page road of ContactSheetRenderService on a small live scene: which poses are applied
// when, what the call adds to the scene and takes back on every exit, and the background it
// leaves behind.

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gpu/offscreen_renderer.h"
#include "platform/image/png_codec.h"
#include "render/contact_sheet_render_error.h"
#include "render/contact_sheet_render_service.h"
#include "render/pose_render_page_planner.h"
#include "support/render_scene_fixture.h"

namespace orvanel {
namespace {

using gpu::testing::SceneFixture;

// The tests look for the service's added camera and fill light among the root's children by these
// names. A name that never appears makes `hasChildNamed` false, so the after-call checks depend on
// these strings matching what the service adds.
constexpr const char* kCameraName = "__OrvanelPoseRenderCamera";
constexpr const char* kFillLightName = "__OrvanelPoseRenderFillLight";

// Every cell's camera callback returns this same state: position (0, 0, 2) with a 90° field of
// view. The big quad at the origin is therefore what each pose-0 view frames.
CameraState cameraLookingDownMinusZ() {
  CameraState state;
  state.position = {0.0f, 0.0f, 2.0f};
  state.fieldOfView = 90.0;
  return state;
}

// True when the root's `childNode` lookup returns a node of that name. Callers use it both during
// cells (is the fill light there?) and after the call (is anything left?).
bool hasChildNamed(const sg::Scene& scene, const std::string& name) {
  return scene.rootNode()->childNode(name, false) != nullptr;
}

// Counts the pixels inside the half-open frame [x, x+width) × [y, y+height) whose alpha is
// non-zero. For example, a 64 × 64 cell counts at most 4096. On a transparent background a cell
// showing only the hidden quad counts 0.
int coverage(const image::RgbaImage& image, const RenderPixelRect& frame) {
  int count = 0;
  for (auto y = frame.y; y < frame.y + frame.height; ++y) {
    for (auto x = frame.x; x < frame.x + frame.width; ++x) {
      count += image.pixel(static_cast<int>(x), static_cast<int>(y))[3] != 0;
    }
  }
  return count;
}

// A red quad in front of the pose camera, shared with a small second quad off to the side (one
// material on two nodes); pose 1 hides the big quad. Records every pose applied and what the
// scene looked like while each cell was rendered.
class PosePageRendererTest : public ::testing::Test {
 protected:
  // A snapshot taken in the camera callback, once per cell, of whether the fill light is a root
  // child, whether the shared material is double-sided and what scene background is set.
  struct CellObservation {
    bool fillLight;
    bool doubleSided;
    std::optional<sg::Color> background;
  };

  // Gives the scene a known background before each test, so checks can tell whether the service
  // clears it during cells and what it leaves behind afterwards.
  void SetUp() override { fixture_.scene->setBackground(sg::Color{{0.2, 0.4, 0.6, 1.0}}); }

  // Runs one `renderExplicitPosePages` call through a fresh service over the shared renderer. Its
  // three callbacks record pose changes, per-cell observations and decoded pages into the
  // fixture's vectors. `failingPose_` and `failingPage_` choose where a callback throws.
  void render(const PoseRenderPagePlan& plan, const RenderBackground& background,
              const RenderCancellation& cancellation = {}) {
    ContactSheetRenderService(renderer_).renderExplicitPosePages(
        *fixture_.scene, plan, background,
        [this](int index) {
          // The throw comes before the push, so a failing pose never appears in `appliedPoses_`.
          if (failingPose_ && *failingPose_ == index) {
            throw std::runtime_error("bad pose");
          }
          appliedPoses_.push_back(index);
          // Hiding lasts on the node until another pose is applied. Pose 1 hides the big quad and
          // every other pose shows it again.
          quad_->setHidden(index == 1);
        },
        [this](const PoseRenderCell&) {
          observations_.push_back({hasChildNamed(*fixture_.scene, kFillLightName),
                                   material_->isDoubleSided, fixture_.scene->background()});
          return cameraLookingDownMinusZ();
        },
        [this](const PoseRenderPage& page, const std::vector<std::uint8_t>& png) {
          // Page numbers start at 1 (`onePosePerPage` sets pose + 1). The throw comes before the
          // push, so a failed page is not in `pages_`.
          if (failingPage_ && *failingPage_ == page.number) {
            throw std::runtime_error("disk full");
          }
          // Decoding the PNG checks that each written page has the size the plan gave it.
          image::RgbaImage decoded = image::decodePng(png);
          EXPECT_EQ(decoded.width, page.width);
          EXPECT_EQ(decoded.height, page.height);
          pages_.push_back(std::move(decoded));
        },
        cancellation);
  }

  // Nothing the call added stays in the scene and every material is as before.
  void expectSceneTakenBack() {
    // The fixture's two quads are the only root children before any call. Any node left behind by
    // the service would raise the count above 2.
    EXPECT_FALSE(hasChildNamed(*fixture_.scene, kCameraName));
    EXPECT_FALSE(hasChildNamed(*fixture_.scene, kFillLightName));
    EXPECT_EQ(fixture_.scene->rootNode()->children().size(), 2u);
    // The material starts single-sided. Contact layouts turn it double-sided during cells, so this
    // checks that it was restored.
    EXPECT_FALSE(material_->isDoubleSided);
  }

  // One pose per page: `poseCount` pages of 128 × 128 pixels, four 64 × 64 views each.
  static PoseRenderPagePlan onePosePerPage(int poseCount) {
    // Each page number is the pose index plus 1. View v sits at ((v % 2) · 64, (v / 2) · 64), so
    // view 3 has its frame at (64, 64).
    PoseRenderPagePlan plan;
    plan.tileWidth = 64;
    plan.tileHeight = 64;
    plan.layout = ModelRenderLayout::contact4;
    for (int pose = 0; pose < poseCount; ++pose) {
      PoseRenderPage page{
          .number = pose + 1, .width = 128, .height = 128, .poseIndices = {pose}, .cells = {}};
      for (int view = 0; view < 4; ++view) {
        page.cells.push_back({.poseIndex = pose,
                              .poseID = std::to_string(pose),
                              .viewIndex = view,
                              .viewpoint = CameraFitViewpoint::front,
                              .frame = {(view % 2) * 64, (view / 2) * 64, 64, 64}});
      }
      plan.pages.push_back(page);
    }
    return plan;
  }

  // `fixture_` is declared before the members that call `fixture_.add`, so it is built first;
  // reordering these fields would use it before construction.
  gpu::OffscreenRenderer renderer_;
  SceneFixture fixture_;
  // One material shared by both quads, so restoring its double-sidedness once covers both nodes.
  std::shared_ptr<sg::Material> material_ = SceneFixture::constantMaterial(sg::Color{{1, 0, 0, 1}});
  std::shared_ptr<sg::Node> quad_ = fixture_.add(SceneFixture::quad(0.5, material_), {0, 0, 0});
  std::shared_ptr<sg::Node> side_ = fixture_.add(SceneFixture::quad(0.1, material_), {5, 5, 0});
  std::optional<int> failingPose_;
  std::optional<int> failingPage_;
  std::vector<int> appliedPoses_;
  std::vector<CellObservation> observations_;
  std::vector<image::RgbaImage> pages_;
};

TEST_F(PosePageRendererTest, SingleLayoutDrawsEachPoseInItsCellAndTouchesNoMaterial) {
  const std::vector<std::string> ids = {"shown", "hidden"};
  const PoseRenderPagePlan plan = PoseRenderPagePlanner::makeSinglePNGPlan(
      ids, ModelRenderLayout::single, ContactSheetArrangement::grid, 512, 256);
  ASSERT_EQ(plan.pages.size(), 1u);
  // A transparent background means `coverage` counts only pixels the quad drew.
  render(plan, RenderBackground::transparent());

  ASSERT_EQ(pages_.size(), 1u);
  // Two cells, one per pose, so each pose is applied exactly once and in order.
  EXPECT_EQ(appliedPoses_, (std::vector<int>{0, 1}));
  for (const PoseRenderCell& cell : plan.pages[0].cells) {
    SCOPED_TRACE(cell.poseIndex);
    if (cell.poseIndex == 0) {
      EXPECT_GT(coverage(pages_[0], cell.frame), 1000);
    } else {
      EXPECT_EQ(coverage(pages_[0], cell.frame), 0);
    }
  }
  // The single layout adds no fill light and never makes the material double-sided.
  for (const CellObservation& seen : observations_) {
    EXPECT_FALSE(seen.fillLight);
    EXPECT_FALSE(seen.doubleSided);
  }
  expectSceneTakenBack();
}

TEST_F(PosePageRendererTest, ContactLayoutAppliesEachPoseOnceAndTakesEverythingBack) {
  PoseRenderPagePlan plan = onePosePerPage(3);
  // A page that starts with the pose the previous page ended with does not apply it again.
  plan.pages[1].cells.insert(plan.pages[1].cells.begin(), plan.pages[0].cells.back());
  render(plan, RenderBackground::color({0.0, 0.0, 1.0, 1.0}));

  EXPECT_EQ(appliedPoses_, (std::vector<int>{0, 1, 2}));
  ASSERT_EQ(observations_.size(), 13u);
  for (const CellObservation& seen : observations_) {
    // Contact layouts add the fill light and make the material double-sided for every cell.
    EXPECT_TRUE(seen.fillLight);
    EXPECT_TRUE(seen.doubleSided);
  }
  expectSceneTakenBack();
}

TEST_F(PosePageRendererTest, FailuresPassThroughUnchangedAndLeaveTheSceneClean) {
  const PoseRenderPagePlan plan = onePosePerPage(2);

  // writePage fails on page 2: page 1 stays handed over, the error comes through as it was.
  failingPage_ = 2;
  try {
    render(plan, RenderBackground::transparent());
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "disk full");
  }
  EXPECT_EQ(pages_.size(), 1u);
  // Pose 1 is applied before page 2's write fails, so both poses show up even though only page 1
  // was written.
  EXPECT_EQ(appliedPoses_, (std::vector<int>{0, 1}));
  expectSceneTakenBack();

  // applyPose fails on the second pose.
  failingPage_.reset();
  failingPose_ = 1;
  pages_.clear();
  try {
    // Pose 0 and page 1 complete, then applying pose 1 throws, leaving exactly one page.
    // `appliedPoses_` is not cleared here and keeps the earlier run's entries.
    render(plan, RenderBackground::transparent());
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "bad pose");
  }
  EXPECT_EQ(pages_.size(), 1u);
  expectSceneTakenBack();

  // No device.
  failingPose_.reset();
  pages_.clear();
  // With no device the service throws its own `ContactSheetRenderError` of kind `gpuUnavailable`,
  // yet the scene must still be taken back.
  gpu::OffscreenRenderer missing(gpu::RendererOptions{.simulateMissingDevice = true});
  try {
    ContactSheetRenderService(missing).renderExplicitPosePages(
        *fixture_.scene, plan, RenderBackground::transparent(), [](int) {},
        [](const PoseRenderCell&) { return cameraLookingDownMinusZ(); },
        [](const PoseRenderPage&, const std::vector<std::uint8_t>&) {});
    FAIL() << "no error";
  } catch (const ContactSheetRenderError& error) {
    EXPECT_EQ(error.kind(), ContactSheetRenderError::Kind::gpuUnavailable);
  }
  expectSceneTakenBack();

  // Cancelled before anything is added.
  RenderCancellation cancelled;
  // Cancellation is requested before the call, so no page is written and nothing may remain added.
  cancelled.request();
  EXPECT_THROW(render(plan, RenderBackground::transparent(), cancelled), RenderCancelledError);
  EXPECT_TRUE(pages_.empty());
  expectSceneTakenBack();
}

// While cells render the scene background is unset, so views render over clear. The page then
// composites the requested background once, and the scene keeps that background afterwards.
TEST_F(PosePageRendererTest, ViewsRenderOverClearAndTheRequestedBackgroundStays) {
  struct Case {
    const char* name;
    RenderBackground background;
    sg::Color lasting;
    std::array<std::uint8_t, 4> corner;  // a page pixel no view covers
  };
  const Case cases[] = {
      {"colour",
       RenderBackground::color({0.0, 0.0, 1.0, 1.0}),
       sg::Color{{0.0, 0.0, 1.0, 1.0}},
       {0, 0, 255, 255}},
      // Half-transparent green is composited once, not twice.
      {"translucent",
       RenderBackground::color({0.0, 1.0, 0.0, 0.5}),
       sg::Color{{0.0, 1.0, 0.0, 0.5}},
       {0, 255, 0, 128}},
      {"transparent", RenderBackground::transparent(), sg::Color::clear(), {0, 0, 0, 0}},
  };
  const std::vector<std::string> ids = {"a"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    observations_.clear();
    pages_.clear();
    // Each case renders one page per layout, giving two pages to check.
    for (const ModelRenderLayout layout :
         {ModelRenderLayout::single, ModelRenderLayout::contact4}) {
      render(PoseRenderPagePlanner::makeSinglePNGPlan(ids, layout, ContactSheetArrangement::grid,
                                                      256, 256),
             c.background);
    }
    ASSERT_EQ(pages_.size(), 2u);
    for (const image::RgbaImage& page : pages_) {
      for (int channel = 0; channel < 4; ++channel) {
        // The tolerance of 1 allows rounding: 0.5 · 255 = 127.5 is expected as 128. Compositing
        // the half-transparent green twice would give alpha 1 − 0.5² = 0.75, about 191.
        EXPECT_NEAR(page.pixel(0, 0)[channel], c.corner[static_cast<std::size_t>(channel)], 1);
      }
    }
    for (const CellObservation& seen : observations_) {
      EXPECT_EQ(seen.background, std::nullopt);
    }
    // A transparent request leaves `sg::Color::clear()` as the scene background rather than no
    // background.
    EXPECT_EQ(fixture_.scene->background(), std::optional<sg::Color>(c.lasting));
  }

  // A plan without pages renders nothing and still leaves the background set.
  fixture_.scene->setBackground(std::nullopt);
  PoseRenderPagePlan empty;
  empty.layout = ModelRenderLayout::contact6;
  pages_.clear();
  render(empty, RenderBackground::color({1.0, 1.0, 1.0, 1.0}));
  EXPECT_TRUE(pages_.empty());
  EXPECT_EQ(fixture_.scene->background(), std::optional<sg::Color>(sg::Color{{1, 1, 1, 1}}));
  expectSceneTakenBack();
}

}  // namespace
}  // namespace orvanel
