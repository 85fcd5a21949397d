#pragma once

#include <optional>
#include <string>
#include <vector>

#include "parts/model_part_rotation.h"

namespace orvanel {

/// One pose of a model: its id (not blank, unique in its document), an optional caption, and the
/// local rotations of named parts (none shows the base transforms).
struct ExplicitModelPose {
  std::string id;
  std::optional<std::string> label;
  std::vector<ModelPartRotation> rotations;

  friend bool operator==(const ExplicitModelPose&, const ExplicitModelPose&) = default;
};

}  // namespace orvanel
