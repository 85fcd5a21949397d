#pragma once

#include <optional>
#include <string>

namespace orvanel {

/// One animation of a loaded model: an identifier unique within the controller, a display name
/// and its times in seconds.
struct ModelAnimationInfo {
  std::string id;
  std::string name;
  double startTime = 0.0;
  double endTime = 0.0;
  double duration = 0.0;
  std::optional<double> framesPerSecond;

  friend bool operator==(const ModelAnimationInfo&, const ModelAnimationInfo&) = default;
};

}  // namespace orvanel
