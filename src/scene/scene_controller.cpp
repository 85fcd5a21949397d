#include "scene/scene_controller.h"

#include <algorithm>

#include "platform/scene/light.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_graph_queries.h"
#include "scene/scene_colors.h"

namespace orvanel {
namespace {

const glm::dvec3 kDefaultCameraPosition(0.0, 0.4, 4.0);
constexpr double kDefaultFieldOfView = 45.0;
constexpr double kCameraNear = 0.001;
constexpr double kCameraFar = 10000.0;

}  // namespace

SceneController::SceneController()
    : scene_(sg::Scene::make()),
      cameraNode_(sg::Node::make()),
      ambientLightNode_(sg::Node::make()),
      keyLightNode_(sg::Node::make()),
      sceneTransformNode_(sg::Node::make()),
      sceneContentNode_(sg::Node::make()) {
  scene_->setBackground(kWindowBackgroundColor);
  addDefaultLights();
  addCamera(kDefaultCameraPosition, glm::dvec3(0.0));
  configureCompositionRoot();
}

SceneController::~SceneController() = default;

SceneModelEntry* SceneController::modelEntry(const std::string& id) {
  auto found = modelEntries_.find(id);
  return found == modelEntries_.end() ? nullptr : &found->second;
}

const SceneModelEntry* SceneController::modelEntry(const std::string& id) const {
  auto found = modelEntries_.find(id);
  return found == modelEntries_.end() ? nullptr : &found->second;
}

void SceneController::addDefaultLights() {
  ambientLightNode_ = sg::Node::make();
  auto ambient = sg::Light::make(sg::LightType::ambient);
  ambient->color = sg::Color::white();
  ambientLightNode_->setLight(ambient);
  scene_->rootNode()->addChild(ambientLightNode_);

  keyLightNode_ = sg::Node::make();
  auto key = sg::Light::make(sg::LightType::directional);
  keyLightNode_->setLight(key);
  // −60° about x and one float step below π/4 about y, as single-precision radians.
  keyLightNode_->setEulerAngles(
      glm::dvec3(static_cast<double>(-1.0471975f), static_cast<double>(0.78539813f), 0.0));
  scene_->rootNode()->addChild(keyLightNode_);

  double factor = 1.0;
  if (isPhotoModeActive_) {
    double intensity = currentPhotoOptions_.lightIntensity;
    factor = intensity <= 0.2 ? 0.2 : (intensity > 2.0 ? 2.0 : intensity);
  }
  ambient->intensity = 420.0 * factor;
  key->intensity = 900.0 * factor;
}

void SceneController::addCamera(const glm::dvec3& position, const glm::dvec3& target) {
  cameraNode_ = sg::Node::make();
  auto camera = sg::Camera::make();
  camera->fieldOfView = kDefaultFieldOfView;
  camera->zNear = kCameraNear;
  camera->zFar = kCameraFar;
  cameraNode_->setCamera(camera);
  cameraNode_->setPosition(position);
  cameraNode_->lookAt(target);
  scene_->rootNode()->addChild(cameraNode_);
}

void SceneController::configureCompositionRoot() {
  sceneTransformNode_->removeFromParent();
  sceneContentNode_->removeFromParent();
  sceneTransformNode_ = sg::Node::make("__OrvanelSceneTransform");
  sceneContentNode_ = sg::Node::make("__OrvanelSceneContent");
  scene_->rootNode()->addChild(sceneTransformNode_);
  sceneTransformNode_->addChild(sceneContentNode_);
  applySceneGroupTransform();
}

void SceneController::stopAnimation() {
  AnimationPlaybackState& playback = animationPlayback_;
  if (playback.activeAnimationPlayer) {
    playback.activeAnimationPlayer->stop();
    playback.activeAnimationPlayer.reset();
  }
  // The timer is a record the viewer's frame loop reads: removing it invalidates it.
  playback.fallbackAnimationTimer.reset();
  playback.activeFallbackAnimationID.reset();
  playback.activeFallbackOriginalAnimationID.reset();
  playback.activeFallbackAnimationPlayer.reset();
  playback.activeFallbackAnimationInfo.reset();
  playback.fallbackAnimationStartedAt.reset();
}

void SceneController::applySceneGroupTransform() {
  const SceneGroupTransform& group = sceneGroupTransform_;
  sceneTransformNode_->setPosition(glm::dvec3(group.translation + group.pivot));
  sceneTransformNode_->setEulerAngles(glm::dvec3(group.eulerAngles));
  sceneTransformNode_->setScale(glm::dvec3(group.scale));
  sceneContentNode_->setPosition(-glm::dvec3(group.pivot));
}

void SceneController::recenterScenePivotIfIdentity() {
  if (!sceneGroupTransform_.isIdentityTransform()) {
    return;
  }
  ModelBounds bounds = measureModelBounds(modelRootNodes_, sceneContentNode_.get(), true);
  sceneGroupTransform_ = SceneGroupTransform::identity();
  sceneGroupTransform_.pivot = glm::vec3(bounds.center);
  applySceneGroupTransform();
}

void SceneController::rebuildAggregateState() {
  ModelBounds bounds = measureModelBounds(modelRootNodes_, nullptr, true);
  ModelInfo total;
  for (const auto& [id, entry] : modelEntries_) {
    const ModelInfo& info = entry.modelInfo;
    total.meshCount += info.meshCount;
    total.vertexCount += info.vertexCount;
    total.faceCount += info.faceCount;
    total.triangleCount += info.triangleCount;
    total.materialCount += info.materialCount;
    total.textureCount += info.textureCount;
    total.skeletonCount += info.skeletonCount;
    total.boneCount += info.boneCount;
    total.animations.insert(total.animations.end(), info.animations.begin(), info.animations.end());
  }
  total.animationCount = static_cast<std::int64_t>(total.animations.size());
  total.dimensions =
      ModelDimensions{static_cast<float>(bounds.extent.x), static_cast<float>(bounds.extent.y),
                      static_cast<float>(bounds.extent.z)};
  modelInfo_ = std::move(total);
  hasRigging_ = detectRigging(modelRootNodes_);
  std::vector<ModelLoadDiagnostic> all;
  for (const auto& [id, entry] : modelEntries_) {
    all.insert(all.end(), entry.diagnostics.begin(), entry.diagnostics.end());
  }
  assignPublished(PublishedProperty::diagnostics, diagnostics_, std::move(all));
}

}  // namespace orvanel
