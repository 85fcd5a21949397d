#pragma once

#include <optional>
#include <string>

#include "platform/error/error.h"
#include "types/viewport_axis.h"

namespace orvanel {

/// The error of part selectors and local rotations: a text that names no part in a form the
/// program accepts, or rotation angles that cannot be used.
class ModelPoseContractError : public Error {
 public:
  enum class Kind {
    invalidSelector,
    invalidSourceID,
    invalidAxisSpec,
    duplicateAxis,
    invalidAngle,
    nonFiniteAngle,
    noRotationAxes,
  };

  /// "Invalid part selector '<text>'. Use name:<name>, id:<source-id>, path:<source-id/...>, or
  /// an unambiguous bare name."
  static ModelPoseContractError invalidSelector(std::string text);
  /// "Invalid source node ID '<text>'. Use fbx:<number> or gltf:<number>."
  static ModelPoseContractError invalidSourceID(std::string text);
  /// "Invalid axis specification '<text>'. Use comma-separated x=<degrees>, y=<degrees>, and/or
  /// z=<degrees>."
  static ModelPoseContractError invalidAxisSpec(std::string text);
  /// "Axis '<axis>' may only be specified once."
  static ModelPoseContractError duplicateAxis(ViewportAxis axis);
  /// "Invalid angle '<value>' for axis '<axis>'. Use a finite number of degrees."
  static ModelPoseContractError invalidAngle(ViewportAxis axis, std::string value);
  /// "The angle for axis '<axis>' must be finite."
  static ModelPoseContractError nonFiniteAngle(ViewportAxis axis);
  /// "A node rotation must specify at least one local x, y, or z axis."
  static ModelPoseContractError noRotationAxes();

  Kind kind() const noexcept { return kind_; }
  /// The offending text (selector, identifier, specification or angle value), else empty.
  const std::string& text() const noexcept { return text_; }
  /// The axis of duplicateAxis, invalidAngle and nonFiniteAngle.
  std::optional<ViewportAxis> axis() const noexcept { return axis_; }

 private:
  ModelPoseContractError(Kind kind, std::string description, std::string text = {},
                         std::optional<ViewportAxis> axis = std::nullopt);

  Kind kind_;
  std::string text_;
  std::optional<ViewportAxis> axis_;
};

}  // namespace orvanel
