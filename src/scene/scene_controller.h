#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "import/common/model_scene_load_result.h"
#include "import/model_file_sha256.h"
#include "parts/scene_part_runtime.h"
#include "scene/analysis_overlays.h"
#include "scene/animation_playback_state.h"
#include "scene/camera_fit_viewpoint.h"
#include "scene/loaded_model_summary.h"
#include "scene/model_bounds.h"
#include "scene/model_render_bounds.h"
#include "scene/model_statistics.h"
#include "scene/photo_mode_options.h"
#include "scene/published_property_observers.h"
#include "scene/rendered_view.h"
#include "scene/scene_display_settings.h"
#include "scene/scene_group_transform.h"
#include "scene/scene_model_entry.h"
#include "scene/viewport_interaction.h"
#include "scene/viewport_interaction_mode.h"
#include "scene/viewport_model_instance.h"
#include "scene/viewport_transform_gizmo.h"
#include "scene/viewport_transform_target.h"
#include "types/camera_state.h"
#include "types/model_format.h"
#include "types/model_info.h"
#include "types/model_load_diagnostic.h"
#include "types/viewer_options.h"
#include "types/viewport_axis.h"

namespace orvanel::sg {
class Geometry;
class Material;
class Node;
class Scene;
}  // namespace orvanel::sg

namespace orvanel {

/// Owns the one scene every render of a request draws: default lights, the camera, the scene
/// transform and content nodes with one root per model instance, and the analysis overlays.
/// It loads models of every format, measures them, frames the camera on them, applies the
/// surface modes and builds the overlays. Everything runs on the one program thread.
class SceneController {
 public:
  /// The name of the overlay container under the scene's root node.
  static constexpr const char* kOverlayNodeName = "__QuillmereOverlay";
  /// The prefix of every model instance root's name; the instance UUID follows.
  static constexpr const char* kModelInstanceNodePrefix = "__TessaronModelInstance_";

  /// Builds the empty scene with its two default lights, the camera at (0, 0.4, 4) looking at
  /// the origin, and the composition root. Cannot fail.
  SceneController();
  ~SceneController();
  SceneController(const SceneController&) = delete;
  SceneController& operator=(const SceneController&) = delete;

  // ---- Scene and fixed nodes ------------------------------------------------------------

  const std::shared_ptr<sg::Scene>& scene() const { return scene_; }
  const std::shared_ptr<sg::Node>& cameraNode() const { return cameraNode_; }
  const std::shared_ptr<sg::Node>& ambientLightNode() const { return ambientLightNode_; }
  const std::shared_ptr<sg::Node>& keyLightNode() const { return keyLightNode_; }
  const std::shared_ptr<sg::Node>& sceneTransformNode() const { return sceneTransformNode_; }
  const std::shared_ptr<sg::Node>& sceneContentNode() const { return sceneContentNode_; }
  const ViewportTransformGizmo& transformGizmo() const { return transformGizmo_; }

  /// Replaces the scene transform and content nodes by fresh ones under the scene's root node
  /// and applies the scene group transform.
  void configureCompositionRoot();
  /// Creates the ambient (420) and directional key (900) light nodes, both scaled by the photo
  /// light intensity while photo mode is on.
  void addDefaultLights();

  // ---- Observable state ------------------------------------------------------------------

  /// Registers an embedding viewer's observer of the published properties (the camera and parts
  /// revisions, the selected instance, the transform target and the diagnostics). It is called
  /// synchronously with the property's name on every assignment, changed or not, before the new
  /// value is stored; where one operation assigns several, in the order they are assigned. The
  /// observer stays registered while the returned registration lives.
  [[nodiscard]] PublishedPropertyObservers::Registration addObserver(
      PublishedPropertyObservers::Observer observer) {
    return observers_.add(std::move(observer));
  }

  std::int64_t cameraRevision() const { return cameraRevision_; }
  std::int64_t partsRevision() const { return partsRevision_; }
  const std::optional<std::string>& selectedModelInstanceID() const {
    return selectedModelInstanceID_;
  }
  const std::optional<ViewportTransformTarget>& transformTarget() const { return transformTarget_; }
  /// The load diagnostics of all loaded instances, in entry order.
  const std::vector<ModelLoadDiagnostic>& diagnostics() const { return diagnostics_; }
  /// Statistics summed over all instances.
  const ModelInfo& modelInfo() const { return modelInfo_; }
  bool hasRigging() const { return hasRigging_; }
  const glm::dvec3& cameraTarget() const { return cameraTarget_; }

  /// Called after an FBX model is installed and after a notifying articulation change.
  std::function<void()> onTransformChanged;
  /// Called when a model's part presentation change is published.
  std::function<void(const std::string& modelID, const PartPresentationState&,
                     const std::optional<RigidArticulationDescriptor>&)>
      onPartPresentationChanged;

  // ---- Display options -------------------------------------------------------------------

  const ViewerOptions& currentOptions() const { return currentOptions_; }
  void setCurrentOptions(const ViewerOptions& options) { currentOptions_ = options; }
  bool includesSelectionOverlayForCurrentOptions() const {
    return includesSelectionOverlayForCurrentOptions_;
  }
  void setIncludesSelectionOverlayForCurrentOptions(bool includes) {
    includesSelectionOverlayForCurrentOptions_ = includes;
  }
  void setCurrentPhotoOptions(const PhotoModeOptions& options) { currentPhotoOptions_ = options; }
  void setPhotoModeActive(bool active) { isPhotoModeActive_ = active; }
  /// An embedding viewer's pointer interaction (mode, gizmo permission, focused axis, running
  /// drag), built on first use. The command-line tool never asks for it and stays in the camera
  /// mode.
  ViewportInteraction& interaction();
  /// Attaches an embedding viewer's on-screen view (held weakly); the gizmo keeps its size on
  /// that view's screen. The command-line tool attaches none.
  void setRenderedView(std::weak_ptr<RenderedView> view) { renderedView_ = std::move(view); }

  // ---- Animation playback ----------------------------------------------------------------

  /// The playback an embedding viewer runs on the scene; absent throughout in the command-line
  /// tool, which never plays an animation.
  const AnimationPlaybackState& animationPlayback() const { return animationPlayback_; }
  /// Records the playback an embedding viewer has started. Starts nothing itself.
  void setAnimationPlayback(AnimationPlaybackState playback) {
    animationPlayback_ = std::move(playback);
  }
  /// Ends any playback: stops the animation player, invalidates the fallback timer and clears
  /// the rest of the playback state. Every load calls it first.
  void stopAnimation();

  bool isSelectionOverlaySuppressedForCapture() const {
    return isSelectionOverlaySuppressedForCapture_;
  }
  bool isInteractionOverlaySuppressedForCapture() const {
    return isInteractionOverlaySuppressedForCapture_;
  }
  const SceneGroupTransform& sceneGroupTransform() const { return sceneGroupTransform_; }

  // ---- Models ----------------------------------------------------------------------------

  const std::vector<std::shared_ptr<sg::Node>>& modelRootNodes() const { return modelRootNodes_; }
  /// One record per loaded model instance, keyed by instance UUID.
  const std::map<std::string, SceneModelEntry>& modelEntries() const { return modelEntries_; }
  /// The entry of an instance, or null.
  SceneModelEntry* modelEntry(const std::string& id);
  const SceneModelEntry* modelEntry(const std::string& id) const;

  /// Replaces the scene content by the model file, loaded by the loader of `format` (asset
  /// directories searched in order), selects it, recentres the group pivot, frames the camera
  /// and applies the surface mode and overlays. Throws the loader's error; the controller is
  /// then left cleared.
  /// `articulationReportPath` is the producer's report the import staged beside the model, if
  /// any; only there is a report looked for.
  void loadScene(const std::filesystem::path& modelPath,
                 const std::vector<std::filesystem::path>& assetDirectories, ModelFormat format,
                 const std::optional<std::filesystem::path>& articulationReportPath = std::nullopt);

  /// Replaces the scene content by a scene already loaded from `modelPath` (by
  /// `loadModelScene`), as `loadScene` installs what it loads, but shown as `display` says: its
  /// options become the current options and its selection-overlay switch the current one, and
  /// the surface mode and the overlays are applied once, at the end. After an FBX scene it calls
  /// `onTransformChanged`. Cannot fail.
  void installScene(import::ModelSceneLoadResult loaded, const std::filesystem::path& modelPath,
                    const std::vector<std::filesystem::path>& assetDirectories, ModelFormat format,
                    const std::optional<std::filesystem::path>& articulationReportPath,
                    const SceneDisplaySettings& display);

  /// The SHA-256 of a loaded model file, computed at most once per controller: the articulation
  /// set-up and the callers share it. Throws fs::FileError or RenderCancelledError.
  const std::string& modelFileSHA256(const std::filesystem::path& modelPath,
                                     const RenderCancellation* cancellation = nullptr);

  /// Adds one model instance: loads its file by format, builds its root, statistics, part
  /// runtime and articulation, registers its entry and refreshes the aggregate state. Throws
  /// the loader's error, leaving the controller as it was.
  LoadedModelSummary addModelInstance(
      const ViewportModelInstance& instance, bool resetCameraAfterLoad,
      const std::optional<std::filesystem::path>& articulationReportPath = std::nullopt);

  /// While building a model instance root: marks a node that carries a camera or light
  /// "OrvanelIsNonAddressableNode" = true, then removes its camera and light.
  static void markNonAddressableIfCameraOrLight(sg::Node& node);

  // ---- Bounds and camera -----------------------------------------------------------------

  /// The world box of everything visible in the model roots; −0.5 to 0.5 when empty or not
  /// finite.
  ModelRenderBounds currentModelRenderBounds() const;
  /// A camera state framing `bounds` from a raised front view; changes nothing.
  CameraState fittedCameraState(double aspectRatio, double padding,
                                std::optional<double> fieldOfView,
                                const ModelRenderBounds& bounds) const;
  /// A camera state framing the render bounds from `viewpoint`; changes nothing.
  CameraState fittedCameraState(CameraFitViewpoint viewpoint, double aspectRatio, double padding,
                                std::optional<double> fieldOfView) const;
  /// Puts a camera state on the camera node unchanged and records its target; an attached view
  /// is turned to the camera node and its camera controller to the target.
  void applyCameraState(const CameraState& state);
  /// The camera node's position and Euler angles, the camera target and the field of view, after
  /// taking the camera over from an attached view (`syncCameraFromRenderedView`).
  CameraState currentCameraState();

  // ---- Surface modes, overlays and captures ----------------------------------------------

  /// Puts the mode's materials on every geometry below the scene's root node, then the part
  /// diagnostic colours where a model asks for them.
  void applySurfaceMode(SurfaceMode mode);
  /// Rebuilds the interaction overlay and the analysis overlay container from the options.
  void rebuildViewportOverlays();
  /// In the mesh surface mode, replaces the vertex-point overlay by one built from the nodes'
  /// current transforms, so the points sit on parts that were turned since; the other overlays
  /// are left alone. Does nothing in the other surface modes.
  void rebuildMeshVertexOverlay();

  /// Runs `body` with the selection frame, pivot axes, interaction overlay and diagnostic
  /// colours taken out of the live scene, and puts them back afterwards, also when `body`
  /// throws. Returns the body's result.
  template <typename Body>
  auto withSelectionOverlaySuppressedForCapture(Body&& body) -> decltype(body()) {
    CaptureSuppression suppression(*this);
    return body();
  }

  /// True exactly for nodes named "__OrvanelSelectionOverlay" or "__OrvanelInteractionOverlay".
  static bool isTransientCaptureOverlay(const sg::Node& node);

  // ---- Selection and interaction ---------------------------------------------------------

  /// Selects a model instance (an id without an entry counts as none) and makes it the
  /// transform target; rebuilds surface mode and overlays when anything changed.
  void selectModelInstance(const std::optional<std::string>& id);
  /// Makes `target` the transform target as it is (an embedding viewer's interaction code
  /// picks a model's articulation this way); rebuilds nothing.
  void setTransformTarget(std::optional<ViewportTransformTarget> target) {
    assignPublished(PublishedProperty::transformTarget, transformTarget_, std::move(target));
  }
  /// Ends a running gizmo drag (`interaction().activeTransformDrag()`) and restores what it
  /// changed: the articulation angle when the drag turned one, else the model root's or the scene
  /// group's starting transform; then refreshes the transform overlays and resets the gizmo's
  /// active and hovered handles. Does nothing without a drag; calls no change callback.
  void cancelTransformDrag();
  /// The world position of the current transform target's node: the model root (none without
  /// its entry), the scene transform node, or nothing for an articulation or no target.
  std::optional<glm::vec3> targetWorldPivot() const;
  /// The displayed world orientation of a target's node (the model root, the articulation's
  /// pivot node, the scene transform node); the identity when the node cannot be found.
  glm::quat targetWorldOrientation(const ViewportTransformTarget& target) const;
  /// After a transform changed: moves and rescales the gizmo without rebuilding it, moves the
  /// rigging and vertex overlays onto their coordinate node and renews the selection frame and
  /// pivot axes inside an existing overlay container.
  void refreshDynamicTransformOverlays();

  // ---- Parts and articulation ------------------------------------------------------------

  ScenePartRuntime makePartRuntime(const sg::Node& root,
                                   const PartPresentationState& restoredState) const;
  void publishPartPresentationChange(const std::string& modelID);

  /// The articulation the transform interaction can turn right now: present only when the
  /// transform target is the articulation of the selected instance, its binding carries no
  /// issue, the selected part is the pivot, the pivot part or a moving part (or below one), and
  /// neither the selected part's node nor the pivot node is hidden or under a hidden node.
  struct ArticulationContext {
    std::string modelID;
    RigidArticulationBinding binding;
    std::shared_ptr<sg::Node> pivotNode;
  };
  std::optional<ArticulationContext> activeArticulationContext() const;

  /// Sets the articulation angle of an instance with a clean binding: wraps it into
  /// [-180, 180], and when it differs from the stored angle stores it, turns the pivot,
  /// publishes the part presentation change, refreshes the transform overlays and, when
  /// `notifiesChange`, calls `onTransformChanged`. Returns false, changing nothing, for an
  /// unknown instance or one without a clean binding.
  bool setRigidArticulationAngleDegrees(float degrees, const std::string& modelID,
                                        bool notifiesChange);

 private:
  class CaptureSuppression {
   public:
    explicit CaptureSuppression(SceneController& controller);
    ~CaptureSuppression();
    CaptureSuppression(const CaptureSuppression&) = delete;
    CaptureSuppression& operator=(const CaptureSuppression&) = delete;

   private:
    SceneController& controller_;
    bool previous_;
  };

  // Published properties: observers hear of each assignment before the value is stored.
  template <typename Field, typename Value>
  void assignPublished(PublishedProperty property, Field& field, Value&& value) {
    observers_.notify(property);
    field = std::forward<Value>(value);
  }

  // Camera
  /// With a view attached: the camera target becomes the view's camera-controller target and,
  /// when the view has a point-of-view node, the camera node takes that node's transform.
  /// Without a view nothing happens.
  void syncCameraFromRenderedView();
  /// Creates a camera node (45 degrees, near 0.001, far 10000) at `position` looking at
  /// `target`. Does not change `cameraTarget`.
  void addCamera(const glm::dvec3& position, const glm::dvec3& target);

  // Parts
  /// Settles the rigid articulation of a freshly loaded instance into `articulation` (see
  /// setUpRigidArticulation): returns its diagnostics, never throws. `articulationReportPath` is
  /// the report the import staged for the model, if any.
  std::vector<ModelLoadDiagnostic> configureRigidArticulation(
      const std::string& modelID, const std::filesystem::path& modelPath, ModelFormat format,
      const ModelInfo& modelInfo,
      const std::optional<RigidArticulationDescriptor>& persistedDescriptor, bool blocksInference,
      const std::shared_ptr<sg::Node>& rootNode, ScenePartRuntime& runtime,
      RigidArticulationState& articulation,
      const std::optional<std::filesystem::path>& articulationReportPath);
  static std::int64_t discardedPartStateCount(const PartPresentationState& restored,
                                              const PartPresentationState& sanitized);
  void applyPartVisibility(const std::string& modelID);

  // Loading
  void clearModelContents();
  std::shared_ptr<sg::Node> makeModelInstanceRoot(sg::Scene& scene,
                                                  const ViewportModelInstance& instance);
  void collectOriginalMaterials(sg::Node& node);
  orvanel::import::ModelSceneLoadResult loadByFormat(
      const ViewportModelInstance& instance, const std::filesystem::path& modelFile,
      const std::vector<std::filesystem::path>& assetDirectories);
  /// Puts a loaded instance into the scene and selects it when nothing is selected, but leaves
  /// the surface mode and the overlays to the caller (`showInstalledScene`).
  LoadedModelSummary installModelInstance(
      const ViewportModelInstance& instance, import::ModelSceneLoadResult loaded,
      bool resetCameraAfterLoad,
      const std::optional<std::filesystem::path>& articulationReportPath);
  ViewportModelInstance startWholeSceneLoad(
      const std::filesystem::path& modelPath,
      const std::vector<std::filesystem::path>& assetDirectories, ModelFormat format);
  void finishWholeSceneLoad(const std::string& instanceID, const SceneDisplaySettings& display);
  /// The last step of every load: the display settings become the current ones, then the
  /// surface mode is applied and the overlays rebuilt, once.
  void showInstalledScene(const SceneDisplaySettings& display);
  /// Selects the instance (an id without an entry counts as none) and makes it the transform
  /// target, cancelling a running drag first; true when anything changed. Applies nothing.
  bool assignSelection(const std::optional<std::string>& id);
  void rebuildAggregateState();
  void applySceneGroupTransform();
  void recenterScenePivotIfIdentity();
  void positionCamera(const std::vector<std::shared_ptr<sg::Node>>& nodes);
  /// `fieldOfView`, else the camera's, else 45 degrees.
  double cameraFieldOfView(std::optional<double> fieldOfView) const;

  // Surface modes
  void applyPartDiagnosticColorsIfNeeded();

  // Overlays
  void removeOverlay();
  /// What the analysis overlays describe right now.
  OverlaySubject overlaySubject() const;
  void updateTransformFollowingOverlayRoots(sg::Node& container) const;

  // Interaction overlay
  /// Tears the interaction overlay down and builds it anew: the world axes when the options show
  /// them, and the gizmo of the move, rotate or scale mode at the transform target's pivot. The
  /// overlay's root hangs under the scene's root node only while it holds something.
  void rebuildInteractionOverlay();
  /// The interaction mode, `camera` without an interaction.
  ViewportInteractionMode interactionMode() const;
  /// Whether the gizmo may be shown; true without an interaction.
  bool isTransformInteractionEnabled() const;
  /// Rescales the gizmo for the attached view, if any.
  void updateGizmoScreenScale();
  /// Puts the gizmo content at the position and orientation, non-finite values sanitised.
  void placeGizmoContent(const glm::vec3& position, const glm::quat& orientation);
  void placeGizmoAtArticulationPivot(const sg::Node& pivotNode);
  /// The target's orientation in scale mode with a target, else the identity.
  glm::quat gizmoOrientationForCurrentMode() const;

  std::shared_ptr<sg::Scene> scene_;
  PublishedPropertyObservers observers_;
  std::int64_t cameraRevision_ = 0;
  std::optional<std::string> selectedModelInstanceID_;
  std::optional<ViewportTransformTarget> transformTarget_;
  std::vector<ModelLoadDiagnostic> diagnostics_;
  std::int64_t partsRevision_ = 0;
  ViewerOptions currentOptions_;
  PhotoModeOptions currentPhotoOptions_;
  bool isPhotoModeActive_ = false;
  std::shared_ptr<sg::Node> cameraNode_;
  std::shared_ptr<sg::Node> ambientLightNode_;
  std::shared_ptr<sg::Node> keyLightNode_;
  std::shared_ptr<sg::Node> sceneTransformNode_;
  std::shared_ptr<sg::Node> sceneContentNode_;
  SceneGroupTransform sceneGroupTransform_;
  std::weak_ptr<RenderedView> renderedView_;
  ViewportTransformGizmo transformGizmo_;
  // Built by `interaction()` for an embedding viewer; holds a reference to `transformGizmo_`.
  std::unique_ptr<ViewportInteraction> interaction_;
  glm::dvec3 cameraTarget_{0.0};
  bool hasRigging_ = false;
  ModelInfo modelInfo_;
  // Each geometry's materials as loaded, keyed by the geometry's identity. The entry keeps the
  // geometry alive, so a key never comes to stand for another geometry at the same address.
  struct RecordedMaterials {
    std::shared_ptr<sg::Geometry> geometry;
    std::vector<std::shared_ptr<sg::Material>> materials;
  };
  std::unordered_map<const sg::Geometry*, RecordedMaterials> originalMaterials_;
  std::map<std::string, std::vector<std::shared_ptr<sg::Material>>>
      fallbackOriginalMaterialsByNodeName_;
  std::vector<std::shared_ptr<sg::Node>> modelRootNodes_;
  std::map<std::string, SceneModelEntry> modelEntries_;
  std::map<std::string, NativeAnimationTarget> nativeAnimationTargets_;
  std::map<std::string, FallbackAnimationTarget> fallbackAnimationTargets_;
  AnimationPlaybackState animationPlayback_;
  bool includesSelectionOverlayForCurrentOptions_ = true;
  bool isSelectionOverlaySuppressedForCapture_ = false;
  bool isInteractionOverlaySuppressedForCapture_ = false;
  orvanel::import::FileSHA256Cache modelFileHashes_;
};

}  // namespace orvanel
