// The explicit-pose page road of ContactSheetRenderService: pages drawn from the live scene.

#include <unordered_set>

#include "platform/gpu/offscreen_renderer.h"
#include "platform/scene/camera.h"
#include "platform/scene/geometry.h"
#include "platform/scene/light.h"
#include "platform/scene/material.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "render/contact_sheet_canvas.h"
#include "render/contact_sheet_render_service.h"
#include "render/detail/capture_copy.h"
#include "render/detail/capture_rendering.h"
#include "render/picture_findings.h"
#include "render/scene_model_image_render_service.h"

namespace orvanel {

namespace {

constexpr const char* kPoseCameraName = "__OrvanelPoseRenderCamera";
constexpr const char* kFillLightName = "__OrvanelPoseRenderFillLight";
constexpr double kFillLightIntensity = 650;

struct DoubleSidedRecord {
  std::shared_ptr<sg::Material> material;
  bool wasDoubleSided;
};

// Sets every distinct material below `root` double-sided, recording each once, in the order
// first met.
std::vector<DoubleSidedRecord> makeMaterialsDoubleSidedForRender(sg::Node& root) {
  std::unordered_set<const sg::Material*> seen;
  std::vector<DoubleSidedRecord> record;
  root.enumerateHierarchy([&](sg::Node& node, bool&) {
    if (!node.geometry()) {
      return;
    }
    for (const std::shared_ptr<sg::Material>& material : node.geometry()->materials()) {
      if (material && seen.insert(material.get()).second) {
        record.push_back({material, material->isDoubleSided});
        material->isDoubleSided = true;
      }
    }
  });
  return record;
}

// Everything the page road adds to or changes in the live scene, taken back once on every exit.
class LiveSceneChanges {
 public:
  LiveSceneChanges(sg::Scene& scene, bool contactLayout, const RenderBackground& background)
      : scene_(scene), background_(background) {
    auto camera = sg::Camera::make();
    camera->zNear = detail::kCaptureNearPlane;
    camera->zFar = detail::kCaptureFarPlane;
    cameraNode_ = sg::Node::make(kPoseCameraName);
    cameraNode_->setCamera(camera);
    if (contactLayout) {
      auto light = sg::Light::make(sg::LightType::directional);
      light->intensity = kFillLightIntensity;
      light->castsShadow = false;
      fillLightNode_ = sg::Node::make(kFillLightName);
      fillLightNode_->setLight(light);
      doubleSided_ = makeMaterialsDoubleSidedForRender(*scene.rootNode());
    }
    scene.rootNode()->addChild(cameraNode_);
    if (fillLightNode_) {
      scene.rootNode()->addChild(fillLightNode_);
    }
    // Views are rendered over a clear background and composited onto the background colour
    // once, on the page canvas.
    scene.setBackground(std::nullopt);
  }

  ~LiveSceneChanges() {
    cameraNode_->removeFromParent();
    if (fillLightNode_) {
      fillLightNode_->removeFromParent();
    }
    for (const DoubleSidedRecord& entry : doubleSided_) {
      entry.material->isDoubleSided = entry.wasDoubleSided;
    }
    // The requested background is the call's lasting effect on the scene, as if the views had
    // been rendered over it.
    SceneModelImageRenderService::applyBackground(background_, scene_);
  }

  LiveSceneChanges(const LiveSceneChanges&) = delete;
  LiveSceneChanges& operator=(const LiveSceneChanges&) = delete;

  sg::Node& cameraNode() { return *cameraNode_; }
  sg::Node* fillLightNode() { return fillLightNode_.get(); }

 private:
  sg::Scene& scene_;
  std::shared_ptr<sg::Node> cameraNode_;
  std::shared_ptr<sg::Node> fillLightNode_;
  std::vector<DoubleSidedRecord> doubleSided_;
  RenderBackground background_;
};

}  // namespace

void ContactSheetRenderService::renderExplicitPosePages(
    sg::Scene& scene, const PoseRenderPagePlan& plan, const RenderBackground& background,
    const std::function<void(int poseIndex)>& applyPose,
    const std::function<CameraState(const PoseRenderCell&)>& cameraState,
    const std::function<void(const PoseRenderPage&, const std::vector<std::uint8_t>&)>& writePage,
    const RenderCancellation& cancellation, PictureFindings* findings) {
  cancellation.check();
  LiveSceneChanges changes(scene, plan.layout != ModelRenderLayout::single, background);
  const std::optional<image::SrgbColor> fill = detail::backgroundFill(background);
  std::optional<int> lastAppliedPose;
  for (const PoseRenderPage& page : plan.pages) {
    cancellation.check();
    ContactSheetCanvas canvas(page.width, page.height, fill);
    for (const PoseRenderCell& cell : page.cells) {
      cancellation.check();
      if (!lastAppliedPose || *lastAppliedPose != cell.poseIndex) {
        applyPose(cell.poseIndex);
        lastAppliedPose = cell.poseIndex;
      }
      const CameraState state = cameraState(cell);
      sg::Node& camera = changes.cameraNode();
      const glm::dvec3 position(state.position.x, state.position.y, state.position.z);
      camera.setPosition(position);
      // Measured after the pose is applied: a turned part may reach farther.
      camera.camera()->zFar = detail::captureFarPlane(*scene.rootNode(), position);
      camera.setEulerAngles(
          glm::dvec3(state.eulerAngles.x, state.eulerAngles.y, state.eulerAngles.z));
      camera.camera()->fieldOfView = state.fieldOfView;
      if (sg::Node* light = changes.fillLightNode()) {
        light->setPosition(camera.position());
        light->setEulerAngles(camera.eulerAngles());
      }
      const image::RgbaImage tile = detail::renderCapture(
          renderer_, scene, camera, static_cast<int>(cell.frame.width),
          static_cast<int>(cell.frame.height), detail::CaptureRole::sheetView);
      if (findings != nullptr) {
        findings->noteView(static_cast<std::size_t>(cell.poseIndex), tile, scene, camera,
                           cancellation);
      }
      // Cells are placed from the page's top-left corner; the canvas counts from bottom-left.
      // Page and cell sizes are bounded by the page limits (8192 pixels a side), so they fit.
      canvas.draw(
          tile, image::CanvasRect{static_cast<int>(cell.frame.x),
                                  static_cast<int>(page.height - cell.frame.y - cell.frame.height),
                                  static_cast<int>(cell.frame.width),
                                  static_cast<int>(cell.frame.height)});
    }
    writePage(page, canvas.encodePng(cancellation));
  }
}

}  // namespace orvanel
