// The vertex points of the mesh surface mode follow the parts a pose turns.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../tools/hinged_box_glb.h"
#include "parts/explicit_pose_runtime_builder.h"
#include "platform/gpu/offscreen_renderer.h"
#include "platform/scene/geometry.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "render/explicit_pose_renderer.h"
#include "scene/scene_controller.h"
#include "support/temporary_test_directory.h"

namespace orvanel {
namespace {

constexpr const char* kVertexOverlayName = "__OrvanelMeshVertexOverlay";

class PoseVertexOverlayTest : public ::testing::Test {
 protected:
  void load(SurfaceMode mode) {
    const auto bytes = examples::makeHingedBoxGlb();
    const auto file = directory_.writeFile(
        "hinged-box.glb",
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    controller_.loadScene(file, {}, ModelFormat::glb);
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
      const auto source = node.geometry()->firstSource(sg::GeometrySemantic::vertex);
      for (const auto& points : overlay->children()) {
        if (points->geometry()->firstSource(sg::GeometrySemantic::vertex) != source) {
          continue;
        }
        ++matched;
        const glm::dmat4 expected = node.worldTransform();
        const glm::dmat4 shown = points->worldTransform();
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

  static ExplicitModelPose doorAt(double degrees) {
    return {"door-" + std::to_string(degrees),
            std::nullopt,
            {{ModelPartSelector::parse("DoorPivot"), {std::nullopt, degrees, std::nullopt}}}};
  }

  testing::TemporaryTestDirectory directory_;
  SceneController controller_;
};

TEST_F(PoseVertexOverlayTest, PointsFollowTheTurnedPartAndTheOtherOverlaysStay) {
  load(SurfaceMode::mesh);
  const auto pivotOverlay = container()->children().front();
  const std::vector<ExplicitModelPose> poses = {doorAt(-90.0), doorAt(45.0)};
  const ExplicitPoseRuntime runtime = makeExplicitPoseRuntime(controller_, poses, ModelFormat::glb);

  for (std::int64_t pose = 0; pose < 2; ++pose) {
    SCOPED_TRACE(pose);
    runtime.apply(pose);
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

TEST_F(PoseVertexOverlayTest, OtherSurfaceModesGetNoPoints) {
  load(SurfaceMode::untextured);
  const auto before = container()->children();
  controller_.rebuildMeshVertexOverlay();
  EXPECT_FALSE(vertexOverlay());
  EXPECT_EQ(container()->children(), before);
}

TEST_F(PoseVertexOverlayTest, APoseRenderLeavesThePointsOnTheBasePose) {
  load(SurfaceMode::mesh);
  ModelRenderRequest request;
  request.destination = ModelRenderDestination::png(directory_.path() / "pose.png");
  request.width = 128;
  request.height = 128;
  ExplicitPoseDocument document;
  document.poses = {doorAt(-90.0)};
  gpu::OffscreenRenderer renderer;
  renderExplicitPoses(document, std::string(64, 'a'), ModelFormat::glb, controller_, request,
                      renderer);
  expectPointsOnTheGeometry();
}

}  // namespace
}  // namespace orvanel
