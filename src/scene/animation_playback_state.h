#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "types/model_animation_info.h"

namespace orvanel::import::fbx {
class FbxAnimationPlayer;
}

namespace orvanel {

/// An animation an embedding viewer plays on the controller's scene graph. The controller never
/// starts one; it only stops it before a load.
class SceneAnimationPlayer {
 public:
  virtual ~SceneAnimationPlayer() = default;
  /// Ends the playback.
  virtual void stop() = 0;
};

/// The repeating tick that advances an FBX animation while it plays. The process runs no timers
/// or threads of its own, so the timer is only a record: an embedding viewer's frame loop reads
/// it and advances the animation while it is present, and invalidating it is removing it.
struct FallbackAnimationTimer {
  std::chrono::duration<double> interval{1.0 / 60.0};

  friend bool operator==(const FallbackAnimationTimer&, const FallbackAnimationTimer&) = default;
};

/// The animation playback of an embedding viewer on the controller's scene, all absent while
/// nothing plays. Nothing in the command-line tool sets any of it.
struct AnimationPlaybackState {
  std::shared_ptr<SceneAnimationPlayer> activeAnimationPlayer;
  std::optional<FallbackAnimationTimer> fallbackAnimationTimer;
  std::optional<std::string> activeFallbackAnimationID;
  std::optional<std::string> activeFallbackOriginalAnimationID;
  std::shared_ptr<import::fbx::FbxAnimationPlayer> activeFallbackAnimationPlayer;
  std::optional<ModelAnimationInfo> activeFallbackAnimationInfo;
  /// When the FBX animation started, on the monotonic clock the frame loop measures time with.
  std::optional<std::chrono::steady_clock::time_point> fallbackAnimationStartedAt;
};

}  // namespace orvanel
