#include <gtest/gtest.h>

#include "platform/scene/scene_graph_queries.h"
#include "scene_controller_test_fixture.h"

namespace orvanel {
namespace {

class AnalysisOverlayTest : public SceneControllerTest {
 protected:
  std::shared_ptr<sg::Node> container() const {
    return controller_.scene()->rootNode()->childNode("__QuillmereOverlay", false);
  }
  std::shared_ptr<sg::Node> overlay(const std::string& name) const {
    auto found = container();
    return found ? found->childNode(name, false) : nullptr;
  }
  void setOptions(SurfaceMode mode, bool pivot, bool rigging, bool frame) {
    ViewerOptions options;
    options.surfaceMode = mode;
    options.showsPivot = pivot;
    options.showsRigging = rigging;
    options.showsSelectionFrame = frame;
    controller_.setCurrentOptions(options);
    controller_.applySurfaceMode(mode);
    controller_.rebuildViewportOverlays();
  }
  static glm::vec3 lineStart(const sg::Node& line) {
    auto data = line.geometry()->firstSource(sg::GeometrySemantic::vertex)->vector(0);
    return {data[0], data[1], data[2]};
  }
  static glm::vec3 lineEnd(const sg::Node& line) {
    auto data = line.geometry()->firstSource(sg::GeometrySemantic::vertex)->vector(1);
    return {data[0], data[1], data[2]};
  }
};

TEST_F(AnalysisOverlayTest, NothingToShowLeavesNoContainer) {
  loadBox();
  setOptions(SurfaceMode::textured, false, false, false);
  EXPECT_FALSE(container());
  // Rigging without skins adds nothing either.
  setOptions(SurfaceMode::textured, false, true, false);
  EXPECT_FALSE(container());
}

TEST_F(AnalysisOverlayTest, SelectionFrameOfTheUnitCube) {
  loadBox();
  setOptions(SurfaceMode::textured, false, false, true);
  controller_.rebuildViewportOverlays();
  int containers = 0;
  for (const auto& child : controller_.scene()->rootNode()->children()) {
    containers += child->hasName("__QuillmereOverlay") ? 1 : 0;
  }
  EXPECT_EQ(containers, 1);
  auto frame = overlay("__OrvanelSelectionOverlay");
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->children().size(), 12u);
  EXPECT_EQ(lineStart(*frame->children()[0]), glm::vec3(-0.5f));  // c0
  EXPECT_EQ(lineEnd(*frame->children()[5]), glm::vec3(0.5f));     // c5–c6 ends at c6
  // The render service turns the frame off before capturing.
  controller_.setIncludesSelectionOverlayForCurrentOptions(false);
  controller_.rebuildViewportOverlays();
  EXPECT_FALSE(overlay("__OrvanelSelectionOverlay"));
}

TEST_F(AnalysisOverlayTest, HiddenSelectedPartHasNoFrame) {
  auto root = emptyModelRoot();
  auto partNode = box();
  auto metadata = sg::makeNodeMetadata();
  (*metadata)["OrvanelSourceNodeID"] = std::string("fbx:1");
  partNode->setOrvanelMetadata(metadata);
  auto group = sg::Node::make();
  group->addChild(partNode);
  root->addChild(group);
  root->addChild(box(1.0, {3, 0, 0}));
  SceneModelEntry& entry = *controller_.modelEntry(*controller_.selectedModelInstanceID());
  entry.parts = controller_.makePartRuntime(*root, PartPresentationState::defaultState());
  entry.parts.presentation.selectedPartPath = entry.parts.nodesByPath.begin()->first;
  setOptions(SurfaceMode::textured, false, false, true);
  EXPECT_TRUE(overlay("__OrvanelSelectionOverlay"));
  group->setHidden(true);
  controller_.rebuildViewportOverlays();
  EXPECT_FALSE(overlay("__OrvanelSelectionOverlay"));
}

TEST_F(AnalysisOverlayTest, MeshModeShowsEveryVertexAlsoOfHiddenNodes) {
  auto root = emptyModelRoot();
  root->addChild(box());
  auto hidden = box(1.0, {2, 0, 0});
  hidden->setHidden(true);
  root->addChild(hidden);
  setOptions(SurfaceMode::mesh, false, false, false);
  auto vertices = overlay("__OrvanelMeshVertexOverlay");
  ASSERT_TRUE(vertices);
  ASSERT_EQ(vertices->children().size(), 2u);
  const auto& points = *vertices->children()[1]->geometry();
  EXPECT_EQ(points.elements().front()->primitiveCount(), 24u);
  EXPECT_EQ(points.elements().front()->primitiveType(), sg::PrimitiveType::point);
  EXPECT_EQ(points.elements().front()->pointSize(), 6.0);
  // The points share the model's vertex source.
  EXPECT_EQ(points.firstSource(sg::GeometrySemantic::vertex),
            hidden->geometry()->firstSource(sg::GeometrySemantic::vertex));
  EXPECT_EQ(vertices->children()[1]->position(), glm::dvec3(2, 0, 0));
}

TEST_F(AnalysisOverlayTest, PivotWithoutModelAndPhotoMode) {
  setOptions(SurfaceMode::textured, true, false, true);
  auto pivot = overlay("__OrvanelPivotOverlay");
  ASSERT_TRUE(pivot);
  EXPECT_EQ(pivot->position(), controller_.sceneTransformNode()->worldPosition());
  ASSERT_EQ(pivot->children().size(), 4u);
  // The x arrow's head sits at the arrow length 0.25.
  EXPECT_EQ(pivot->children()[0]->children()[1]->position(), glm::dvec3(0.25, 0, 0));

  loadBox();
  controller_.setPhotoModeActive(true);
  setOptions(SurfaceMode::mesh, true, true, true);
  ASSERT_TRUE(container());
  ASSERT_EQ(container()->children().size(), 1u);
  EXPECT_TRUE(overlay("__OrvanelMeshVertexOverlay"));
}

TEST_F(AnalysisOverlayTest, CaptureSuppressionTakesOutOnlyTheInteractiveOverlays) {
  loadBox();
  setOptions(SurfaceMode::mesh, true, false, true);
  ASSERT_TRUE(overlay("__OrvanelSelectionOverlay"));
  ASSERT_TRUE(overlay("__OrvanelPivotOverlay"));
  std::shared_ptr<sg::Node> outer = controller_.withSelectionOverlaySuppressedForCapture([&] {
    EXPECT_TRUE(controller_.isSelectionOverlaySuppressedForCapture());
    EXPECT_FALSE(overlay("__OrvanelSelectionOverlay"));
    EXPECT_FALSE(overlay("__OrvanelPivotOverlay"));
    EXPECT_TRUE(overlay("__OrvanelMeshVertexOverlay"));
    std::shared_ptr<sg::Node> before = container();
    // A nested call rebuilds nothing.
    controller_.withSelectionOverlaySuppressedForCapture([] { return 0; });
    EXPECT_EQ(container(), before);
    return before;
  });
  EXPECT_TRUE(outer);
  EXPECT_FALSE(controller_.isSelectionOverlaySuppressedForCapture());
  EXPECT_TRUE(overlay("__OrvanelSelectionOverlay"));
  EXPECT_TRUE(overlay("__OrvanelPivotOverlay"));

  // A failing body still restores everything.
  EXPECT_THROW(controller_.withSelectionOverlaySuppressedForCapture(
                   []() -> int { throw std::runtime_error("capture failed"); }),
               std::runtime_error);
  EXPECT_FALSE(controller_.isSelectionOverlaySuppressedForCapture());
  EXPECT_FALSE(controller_.isInteractionOverlaySuppressedForCapture());
  EXPECT_TRUE(overlay("__OrvanelSelectionOverlay"));
}

TEST_F(AnalysisOverlayTest, SelectionRules) {
  loadBox();
  std::string id = *controller_.selectedModelInstanceID();
  EXPECT_EQ(controller_.transformTarget(), ViewportTransformTarget::model(id));
  EXPECT_EQ(controller_.targetWorldPivot(), glm::vec3(0.0f));

  // Selecting the selected instance again changes nothing: the overlays are not rebuilt.
  auto before = container();
  controller_.setIncludesSelectionOverlayForCurrentOptions(false);
  controller_.selectModelInstance(id);
  EXPECT_EQ(container(), before);
  EXPECT_FALSE(controller_.includesSelectionOverlayForCurrentOptions());

  // An id without an entry counts as none and clears the selection.
  controller_.selectModelInstance(std::string("00000000-0000-0000-0000-000000000000"));
  EXPECT_FALSE(controller_.selectedModelInstanceID());
  EXPECT_FALSE(controller_.transformTarget());
  EXPECT_FALSE(controller_.targetWorldPivot());
  EXPECT_TRUE(controller_.includesSelectionOverlayForCurrentOptions());

  before = container();
  controller_.selectModelInstance(std::nullopt);
  EXPECT_EQ(container(), before);
}

}  // namespace
}  // namespace orvanel
