#include "parts/model_pose_contract_error.h"

namespace orvanel {
namespace {

std::string axisText(ViewportAxis axis) {
  return std::string(rawValue(axis));
}

}  // namespace

ModelPoseContractError::ModelPoseContractError(Kind kind, std::string description, std::string text,
                                               std::optional<ViewportAxis> axis)
    : Error(std::move(description)), kind_(kind), text_(std::move(text)), axis_(axis) {}

ModelPoseContractError ModelPoseContractError::invalidSelector(std::string text) {
  std::string description = "Invalid part selector '" + text +
                            "'. Use name:<name>, id:<source-id>, path:<source-id/...>, or an "
                            "unambiguous bare name.";
  return {Kind::invalidSelector, std::move(description), std::move(text)};
}

ModelPoseContractError ModelPoseContractError::invalidSourceID(std::string text) {
  std::string description =
      "Invalid source node ID '" + text + "'. Use fbx:<number> or gltf:<number>.";
  return {Kind::invalidSourceID, std::move(description), std::move(text)};
}

ModelPoseContractError ModelPoseContractError::invalidAxisSpec(std::string text) {
  std::string description = "Invalid axis specification '" + text +
                            "'. Use comma-separated x=<degrees>, y=<degrees>, and/or z=<degrees>.";
  return {Kind::invalidAxisSpec, std::move(description), std::move(text)};
}

ModelPoseContractError ModelPoseContractError::duplicateAxis(ViewportAxis axis) {
  return {
      Kind::duplicateAxis, "Axis '" + axisText(axis) + "' may only be specified once.", {}, axis};
}

ModelPoseContractError ModelPoseContractError::invalidAngle(ViewportAxis axis, std::string value) {
  std::string description = "Invalid angle '" + value + "' for axis '" + axisText(axis) +
                            "'. Use a finite number of degrees.";
  return {Kind::invalidAngle, std::move(description), std::move(value), axis};
}

ModelPoseContractError ModelPoseContractError::nonFiniteAngle(ViewportAxis axis) {
  return {Kind::nonFiniteAngle,
          "The angle for axis '" + axisText(axis) + "' must be finite.",
          {},
          axis};
}

ModelPoseContractError ModelPoseContractError::noRotationAxes() {
  return {Kind::noRotationAxes, "A node rotation must specify at least one local x, y, or z axis."};
}

}  // namespace orvanel
