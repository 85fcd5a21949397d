#include "parts/explicit_pose_document_error.h"

namespace orvanel {

ExplicitPoseDocumentError ExplicitPoseDocumentError::payloadTooLarge(
    std::int64_t maximumByteCount) {
  return {Kind::payloadTooLarge,
          "Pose JSON is limited to " + std::to_string(maximumByteCount / 1048576) + " MiB."};
}

ExplicitPoseDocumentError ExplicitPoseDocumentError::invalidJSON(std::string description) {
  return {Kind::invalidJSON, "Invalid pose JSON: " + description};
}

ExplicitPoseDocumentError ExplicitPoseDocumentError::invalidSchema(std::string) {
  return {Kind::invalidSchema, "This file is not an Orvanel renderer pose document."};
}

ExplicitPoseDocumentError ExplicitPoseDocumentError::unsupportedVersion(std::int64_t) {
  return {Kind::unsupportedVersion, "This pose document uses an unsupported version."};
}

ExplicitPoseDocumentError ExplicitPoseDocumentError::invalidModelSHA256(std::string hash) {
  return {Kind::invalidModelSHA256,
          "Invalid model_sha256 '" + hash + "'. Use a lowercase 64-character SHA-256 value."};
}

ExplicitPoseDocumentError ExplicitPoseDocumentError::modelSHA256Mismatch(std::string expected,
                                                                         std::string actual) {
  return {Kind::modelSHA256Mismatch,
          "Pose document model_sha256 mismatch (expected " + expected + ", got " + actual + ")."};
}

ExplicitPoseDocumentError ExplicitPoseDocumentError::tooManyPoses(std::int64_t maximum) {
  return {Kind::tooManyPoses,
          "A pose document may contain at most " + std::to_string(maximum) + " poses."};
}

ExplicitPoseDocumentError ExplicitPoseDocumentError::invalidPoseID(std::int64_t index) {
  return {Kind::invalidPoseID, "Pose at index " + std::to_string(index) + " has an empty id."};
}

ExplicitPoseDocumentError ExplicitPoseDocumentError::duplicatePoseID(std::string id) {
  return {Kind::duplicatePoseID, "Pose id '" + id + "' is duplicated."};
}

ExplicitPoseDocumentError ExplicitPoseDocumentError::tooManyRotations(std::string poseID,
                                                                      std::int64_t maximum) {
  return {Kind::tooManyRotations, "Pose '" + poseID + "' may contain at most " +
                                      std::to_string(maximum) + " node rotations."};
}

ExplicitPoseDocumentError ExplicitPoseDocumentError::duplicateSelector(std::string poseID,
                                                                       std::string selector) {
  return {Kind::duplicateSelector,
          "Pose '" + poseID + "' specifies selector '" + selector + "' more than once."};
}

ExplicitPoseDocumentError ExplicitPoseDocumentError::noPoses() {
  return {Kind::noPoses, "A pose document must contain at least one explicit pose."};
}

}  // namespace orvanel
