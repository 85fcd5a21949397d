#pragma once

#include "parts/local_rotation_degrees.h"
#include "parts/model_part_selector.h"

namespace orvanel {

/// One local rotation of one part: the part's selector and its angles.
struct ModelPartRotation {
  ModelPartSelector selector;
  LocalRotationDegrees localDegrees;

  friend bool operator==(const ModelPartRotation&, const ModelPartRotation&) = default;
};

}  // namespace orvanel
