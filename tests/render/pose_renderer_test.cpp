// Explicit-pose rendering on the loaded hinged box: the base pose back on every exit, the
// camera precedence, the per-cell fit and the vertex points that follow the turned parts.

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "parts/explicit_pose_runtime_builder.h"
#include "parts/explicit_pose_runtime_error.h"
#include "platform/fs/file_error.h"
#include "platform/gpu/offscreen_renderer.h"
#include "platform/scene/geometry.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "render/explicit_pose_renderer.h"
#include "render/model_render_error.h"
#include "scene/posable_model_instances.h"
#include "scene/scene_controller.h"
#include "support/example_model_file.h"
#include "support/program_road_loading.h"
#include "support/rendered_image_inspection.h"
#include "support/temporary_test_directory.h"

namespace orvanel {
namespace {

// The vertex point overlay is looked up by this name among the overlay container's children.
constexpr const char* kVertexOverlayName = "__OrvanelMeshVertexOverlay";

// Each test writes the hinged box GLB into its own temporary directory, loads it into one
// SceneController, and renders through one offscreen renderer.
class PoseRendererTest : public ::testing::Test {
 protected:
  // Shows the pivot overlay and leaves out the selection overlay, so the container holds the pivot
  // overlay and, in mesh mode, the vertex points. The options are set before the surface mode is
  // applied and the overlays are rebuilt.
  void load(SurfaceMode mode) {
    const auto file = testing::writeHingedBoxGlb(directory_.path());
    testing::loadAsTheProgramDoes(controller_, file, ModelFormat::glb);
    ViewerOptions options;
    options.surfaceMode = mode;
    options.showsPivot = true;
    controller_.setCurrentOptions(options);
    controller_.setIncludesSelectionOverlayForCurrentOptions(false);
    controller_.applySurfaceMode(mode);
    controller_.rebuildViewportOverlays();
  }

  std::shared_ptr<sg::Node> container() const {
    return controller_.scene()->rootNode()->childNode(SceneController::kOverlayNodeName, false);
  }

  std::shared_ptr<sg::Node> vertexOverlay() const {
    const auto overlays = container();
    // Returns null both when the container is missing and when it has no vertex overlay, so
    // callers can test either absence with one check.
    return overlays ? overlays->childNode(kVertexOverlayName, false) : nullptr;
  }

  // Every geometry node of the model with the world transform of the point node that shows its
  // vertices (the points share the geometry's vertex source), or the failure that prevents it.
  void expectPointsOnTheGeometry() const {
    const auto overlay = vertexOverlay();
    ASSERT_TRUE(overlay);
    int matched = 0;
    controller_.modelRootNodes().front()->enumerateHierarchy([&](sg::Node& node, bool&) {
      if (!node.geometry()) {
        return;
      }
      // Each geometry node is paired with its point node by identity of the shared vertex source,
      // not by name.
      const auto source = node.geometry()->firstSource(sg::GeometrySemantic::vertex);
      for (const auto& points : overlay->children()) {
        if (points->geometry()->firstSource(sg::GeometrySemantic::vertex) != source) {
          continue;
        }
        ++matched;
        const glm::dmat4 expected = node.worldTransform();
        const glm::dmat4 shown = points->worldTransform();
        // Entries are compared with a tolerance of 1e-5 rather than exactly.
        for (int column = 0; column < 4; ++column) {
          for (int row = 0; row < 4; ++row) {
            EXPECT_NEAR(shown[column][row], expected[column][row], 1e-5)
                << node.name().value_or("") << " [" << column << "][" << row << "]";
          }
        }
      }
    });
    EXPECT_EQ(matched, 2);  // body and door
  }

  std::shared_ptr<sg::Node> doorPivot() const {
    return controller_.scene()->rootNode()->childNode("DoorPivot", true);
  }

  // Renders a one-pose document with the door 45 degrees open.
  void render(const ModelRenderRequest& request, const std::string& selector = "DoorPivot") {
    ExplicitPoseDocument document;
    document.poses = {
        {"open",
         std::nullopt,
         {{ModelPartSelector::parse(selector), {std::nullopt, -45.0, std::nullopt}}}}};
    renderExplicitPoses(document, std::string(64, 'a'), ModelFormat::glb, controller_, request,
                        renderer_);
  }

  static ExplicitModelPose doorAt(double degrees) {
    // The pose ID carries the angle through std::to_string, so each angle gives a distinct ID such
    // as door-45.000000.
    return {"door-" + std::to_string(degrees),
            std::nullopt,
            {{ModelPartSelector::parse("DoorPivot"), {std::nullopt, degrees, std::nullopt}}}};
  }

  testing::TemporaryTestDirectory directory_;
  SceneController controller_;
  gpu::OffscreenRenderer renderer_;
};

TEST_F(PoseRendererTest, PointsFollowTheTurnedPartAndTheOtherOverlaysStay) {
  load(SurfaceMode::mesh);
  // Held so the final check can show that the pivot overlay node was kept and not replaced.
  const auto pivotOverlay = container()->children().front();
  const std::vector<ExplicitModelPose> poses = {doorAt(-90.0), doorAt(45.0)};
  // The runtime is built from the loaded model's posable instances; apply(i) sets pose i, and
  // restoreBaseTransforms puts the base transforms back.
  const ExplicitPoseRuntime runtime =
      makeExplicitPoseRuntime(posableModelInstances(controller_), poses, ModelFormat::glb);

  for (std::int64_t pose = 0; pose < 2; ++pose) {
    SCOPED_TRACE(pose);
    runtime.apply(pose);
    // The overlay is rebuilt after each pose change, and again after the restore, then checked
    // against the geometry's current world transforms.
    controller_.rebuildMeshVertexOverlay();
    expectPointsOnTheGeometry();
  }
  runtime.restoreBaseTransforms();
  controller_.rebuildMeshVertexOverlay();
  expectPointsOnTheGeometry();
  // Only the vertex points were replaced; there is still one of them.
  const auto& children = container()->children();
  EXPECT_EQ(children.front(), pivotOverlay);
  EXPECT_EQ(std::count_if(children.begin(), children.end(),
                          [](const auto& child) { return child->hasName(kVertexOverlayName); }),
            1);
}

TEST_F(PoseRendererTest, OtherSurfaceModesGetNoPoints) {
  load(SurfaceMode::untextured);
  // A copy of the shared pointers, so the comparison below shows the container still holds the
  // very same nodes.
  const auto before = container()->children();
  controller_.rebuildMeshVertexOverlay();
  EXPECT_FALSE(vertexOverlay());
  EXPECT_EQ(container()->children(), before);
}

TEST_F(PoseRendererTest, APoseRenderLeavesThePointsOnTheBasePose) {
  load(SurfaceMode::mesh);
  ModelRenderRequest request;
  request.destination = ModelRenderDestination::png(directory_.path() / "pose.png");
  request.width = 128;
  request.height = 128;
  ExplicitPoseDocument document;
  document.poses = {doorAt(-90.0)};
  // No explicit rebuild follows, so renderExplicitPoses itself must leave the points matching the
  // restored geometry.
  renderExplicitPoses(document, std::string(64, 'a'), ModelFormat::glb, controller_, request,
                      renderer_);
  expectPointsOnTheGeometry();
}

TEST_F(PoseRendererTest, EveryExitPutsThePosedNodeBackBitForBit) {
  load(SurfaceMode::textured);
  // Exact matrix equality is required, so a restore that recomputed the transform with any
  // rounding difference would fail.
  const glm::dmat4 base = doorPivot()->transform();
  const auto expectBase = [&] { EXPECT_EQ(doorPivot()->transform(), base); };

  ModelRenderRequest request;
  request.width = 256;
  request.height = 256;
  request.tileWidth = 128;
  // Every attempt below uses this size and tile; only the destination and, once, the selector
  // change.
  request.tileHeight = 128;

  // The parts list is refused after measuring.
  request.destination = ModelRenderDestination::partsList();
  try {
    render(request);
    ADD_FAILURE() << "no error";
  } catch (const ModelRenderError& error) {
    EXPECT_EQ(error.kind(), ModelRenderError::Kind::invalidOutputDestination);
  }
  expectBase();

  // The series writer refuses an existing target.
  request.destination = ModelRenderDestination::directory(directory_.makeFolder("series"));
  // makeFolder has already created series, so the series writer finds its target present.
  EXPECT_THROW(render(request), fs::FileError);
  expectBase();

  // The PNG cannot be written: its folder is a file.
  request.destination = ModelRenderDestination::png(directory_.writeFile("file") / "pose.png");
  EXPECT_THROW(render(request), fs::FileError);
  expectBase();

  // An unknown part fails before anything is changed.
  request.destination = ModelRenderDestination::png(directory_.path() / "pose.png");
  EXPECT_THROW(render(request, "Hatch"), ExplicitPoseRuntimeError);
  expectBase();
  // No PNG exists yet; the successful render below is what creates it.
  EXPECT_FALSE(std::filesystem::exists(directory_.path() / "pose.png"));

  // The same request succeeds once the selector names a real part, and it still leaves the base
  // transform in place.
  render(request);
  expectBase();
  EXPECT_TRUE(std::filesystem::exists(directory_.path() / "pose.png"));
}

TEST_F(PoseRendererTest, CameraPrecedencePresetThenPositionOrTargetThenPerCellFit) {
  CameraPresetDocument preset;
  preset.camera = CameraState{{0.0f, 0.75f, 6.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.75f, 0.0f}, 30.0};
  struct Case {
    const char* name;
    bool preset, position, target, fieldOfView;
    bool fixed;
  };
  // fixed is the expected outcome: true when a preset, position or target is given. A field of
  // view alone still leaves each cell fitted.
  const Case cases[] = {
      {"preset wins", true, true, true, true, true},
      {"position", false, true, false, false, true},
      {"target and field of view", false, false, true, true, true},
      {"field of view alone", false, false, false, true, false},
      {"nothing", false, false, false, false, false},
  };
  load(SurfaceMode::textured);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Start every case from the same camera: a fixed camera stays on the camera node.
    controller_.applyCameraState(
        CameraState{{0.5f, 1.0f, 5.0f}, {-0.1f, 0.1f, 0.0f}, {0.0f, 0.5f, 0.0f}, 45.0});
    // As read back from the camera node.
    const CameraState loaded = controller_.currentCameraState();
    ModelRenderRequest request;
    request.destination = ModelRenderDestination::png(directory_.path() / "sheet.png");
    request.layout = ModelRenderLayout::contact4;
    request.width = 256;
    request.height = 256;
    if (c.preset)
      request.cameraPreset = preset;
    if (c.position)
      request.cameraPosition = glm::dvec3(0.0, 0.75, 6.0);
    if (c.target)
      request.cameraTarget = glm::dvec3(0.0, 0.75, 0.0);
    if (c.fieldOfView)
      request.fieldOfView = 60.0;
    render(request);

    const CameraState after = controller_.currentCameraState();
    if (c.preset) {
      EXPECT_EQ(after, preset.camera);
    } else if (c.fixed) {
      // Without a preset, each given value replaces only that part of the loaded camera, and the
      // field of view stays at the starting 45 unless 60 is requested.
      EXPECT_EQ(after.position, (c.position ? CodableVector3{0.0f, 0.75f, 6.0f} : loaded.position));
      EXPECT_EQ(after.target, (c.target ? CodableVector3{0.0f, 0.75f, 0.0f} : loaded.target));
      EXPECT_EQ(after.fieldOfView, c.fieldOfView ? 60.0 : 45.0);
    } else {
      // Fitted renders leave the controller's camera exactly as loaded.
      EXPECT_EQ(after, loaded);
    }
    // One fixed camera draws the same picture in all four cells; fitted cells see four sides.
    const image::RgbaImage page = testing::readPng(directory_.path() / "sheet.png");
    // Contact-4 at 256 × 256 gives four 128-pixel tiles in a 2 × 2 grid. Tile t starts at x = (t %
    // 2)·128 and y = (t / 2)·128, so tile 3 is the bottom-right quarter.
    std::vector<std::vector<std::array<int, 4>>> tiles(4);
    for (int tile = 0; tile < 4; ++tile) {
      for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
          tiles[static_cast<std::size_t>(tile)].push_back(
              testing::pixelAt(page, (tile % 2) * 128 + x, (tile / 2) * 128 + y));
        }
      }
    }
    // All four tiles are identical exactly when the camera is fixed; fitted cells face different
    // sides of the box and so differ.
    EXPECT_EQ(tiles[0] == tiles[1] && tiles[0] == tiles[2] && tiles[0] == tiles[3], c.fixed);
  }
}

TEST(FittedPoseCameraState, ContactCellsSitOnTheViewAxisThroughTheCentre) {
  SceneController controller;  // its camera's field of view is 45 degrees
  const ModelRenderBounds unit{glm::vec3(-0.5f), glm::vec3(0.5f)};
  // Only the frame and viewpoint of the cell are set, and the same cell is reused with its
  // viewpoint changed per case.
  PoseRenderCell cell;
  cell.frame = {0, 0, 256, 256};
  struct Case {
    CameraFitViewpoint viewpoint;
    glm::dvec3 direction;
    std::optional<double> fieldOfView;
  };
  const Case cases[] = {
      {CameraFitViewpoint::front, {0, 0, 1}, std::nullopt},
      {CameraFitViewpoint::back, {0, 0, -1}, 60.0},
      {CameraFitViewpoint::left, {-1, 0, 0}, 45.0},
      {CameraFitViewpoint::top, {0, 1, 0}, 30.0},
      {CameraFitViewpoint::bottom, {0, -1, 0}, 45.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.viewpoint));
    cell.viewpoint = c.viewpoint;
    const CameraState state =
        fittedPoseCameraState(controller, unit, cell, ModelRenderLayout::contact6, c.fieldOfView);
    // A missing field of view falls back to 45, the controller camera's value, and the returned
    // state reports the value actually used.
    const double f = c.fieldOfView.value_or(45.0);
    // This is the expected distance from the cube's centre along the view direction, where f·π/360
    // is half the field of view in radians. For f = 60, 1 / (2·tan 30°) ≈ 0.8660; adding 1/3 gives
    // 1.1994, and multiplying by 1.22 gives about 1.4632.
    const double distance =
        (1.0 / (2.0 * std::tan(f * std::acos(-1.0) / 360.0)) + 1.0 / 3.0) * 1.22;
    EXPECT_EQ(state.fieldOfView, f);
    EXPECT_NEAR(state.position.x, c.direction.x * distance, 1e-4);
    EXPECT_NEAR(state.position.y, c.direction.y * distance, 1e-4);
    EXPECT_NEAR(state.position.z, c.direction.z * distance, 1e-4);
    // The target is the centre of the bounds, the origin for this cube.
    EXPECT_EQ(state.target, (CodableVector3{0, 0, 0}));
  }
  // Seen from above, the camera's up is -Z: a pitch of -90 degrees and no roll.
  cell.viewpoint = CameraFitViewpoint::top;
  const CameraState top =
      fittedPoseCameraState(controller, unit, cell, ModelRenderLayout::contact6, 45.0);
  // The angles are checked in radians.
  EXPECT_NEAR(top.eulerAngles.x, -std::acos(-1.0) / 2, 1e-4);
  EXPECT_NEAR(top.eulerAngles.y, 0.0, 1e-4);
  EXPECT_NEAR(top.eulerAngles.z, 0.0, 1e-4);
}

}  // namespace
}  // namespace orvanel
