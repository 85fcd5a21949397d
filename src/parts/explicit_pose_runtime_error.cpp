#include "parts/explicit_pose_runtime_error.h"

#include <cctype>

namespace orvanel {

namespace {

std::string joined(const std::vector<std::string>& texts) {
  std::string result;
  for (const std::string& text : texts) {
    if (!result.empty())
      result += ", ";
    result += text;
  }
  return result;
}

std::string upperCased(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

}  // namespace

ExplicitPoseRuntimeError ExplicitPoseRuntimeError::unsupportedFormat(ModelFormat format) {
  return {Kind::unsupportedFormat,
          "Explicit part poses require a hierarchy-preserving FBX or GLB model; got " +
              upperCased(rawValue(format)) + "."};
}

ExplicitPoseRuntimeError ExplicitPoseRuntimeError::partNotFound(const std::string& selector) {
  return {Kind::partNotFound, "Part selector '" + selector +
                                  "' did not match an addressable logical node. Run --list-parts "
                                  "and use a listed selector."};
}

ExplicitPoseRuntimeError ExplicitPoseRuntimeError::ambiguousName(
    const std::string& name, const std::vector<std::string>& paths) {
  return {Kind::ambiguousName,
          "Part name '" + name +
              "' is ambiguous. Use one of these canonical paths: " + joined(paths) + "."};
}

ExplicitPoseRuntimeError ExplicitPoseRuntimeError::ambiguousSourceID(
    const std::string& id, const std::vector<std::string>& paths) {
  return {Kind::ambiguousSourceID,
          "Source node ID '" + id +
              "' is ambiguous. Use one of these canonical paths: " + joined(paths) + "."};
}

ExplicitPoseRuntimeError ExplicitPoseRuntimeError::authoredHierarchyUnavailable(
    const std::string& path) {
  return {Kind::authoredHierarchyUnavailable,
          "Part '" + path + "' does not belong to a hierarchy-preserving FBX or GLB import."};
}

ExplicitPoseRuntimeError ExplicitPoseRuntimeError::unsafeLocalTransform(const std::string& path) {
  return {Kind::unsafeLocalTransform,
          "Part '" + path +
              "' has a non-finite, non-affine, sheared, or otherwise unsafe local transform."};
}

ExplicitPoseRuntimeError ExplicitPoseRuntimeError::duplicateResolvedNode(const std::string& poseID,
                                                                         const std::string& path) {
  return {Kind::duplicateResolvedNode, "Pose '" + poseID +
                                           "' resolves more than one rotation to '" + path +
                                           "'. Specify each node only once per pose."};
}

ExplicitPoseRuntimeError ExplicitPoseRuntimeError::invalidPoseIndex(std::int64_t index) {
  return {Kind::invalidPoseIndex, "Pose index " + std::to_string(index) + " is out of range."};
}

ExplicitPoseRuntimeError ExplicitPoseRuntimeError::missingModel() {
  return {Kind::missingModel, "No model is loaded."};
}

ExplicitPoseRuntimeError ExplicitPoseRuntimeError::multipleModels() {
  return {Kind::multipleModels, "Explicit part poses require exactly one loaded model."};
}

ExplicitPoseRuntimeError ExplicitPoseRuntimeError::invalidModelSHA256() {
  return {Kind::invalidModelSHA256,
          "The model SHA-256 must contain exactly 64 lowercase hexadecimal characters."};
}

ExplicitPoseRuntimeError ExplicitPoseRuntimeError::modelHasAnimationOrDeformation() {
  return {Kind::modelHasAnimationOrDeformation,
          "Explicit part poses are unavailable because the model contains animation, skinning, "
          "morphing, or deformation."};
}

ExplicitPoseRuntimeError ExplicitPoseRuntimeError::inventoryTooLarge(std::uint64_t maximumBytes) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  const std::string limit = maximumBytes % kMiB == 0 && maximumBytes > 0
                                ? std::to_string(maximumBytes / kMiB) + " MiB"
                                : std::to_string(maximumBytes) + " bytes";
  return {Kind::inventoryTooLarge, "The part inventory of this model would be larger than " +
                                       limit +
                                       "; its part hierarchy is too large or too deep to list."};
}

}  // namespace orvanel
