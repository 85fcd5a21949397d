#pragma once

#include <cstdint>
#include <string>

#include "platform/error/error.h"

namespace orvanel {

/// The error of the explicit pose document: input too large or not a readable pose document, or
/// a document that breaks one of its rules.
class ExplicitPoseDocumentError : public Error {
 public:
  enum class Kind {
    payloadTooLarge,
    invalidJSON,
    invalidSchema,
    unsupportedVersion,
    invalidModelSHA256,
    modelSHA256Mismatch,
    tooManyPoses,
    invalidPoseID,
    duplicatePoseID,
    tooManyRotations,
    duplicateSelector,
    noPoses,
  };

  /// "Pose JSON is limited to <maximum ÷ 1,048,576> MiB."
  static ExplicitPoseDocumentError payloadTooLarge(std::int64_t maximumByteCount);
  /// "Invalid pose JSON: <description>"
  static ExplicitPoseDocumentError invalidJSON(std::string description);
  /// "This file is not an Orvanel renderer pose document."
  static ExplicitPoseDocumentError invalidSchema(std::string schema);
  /// "This pose document uses an unsupported version."
  static ExplicitPoseDocumentError unsupportedVersion(std::int64_t version);
  /// "Invalid model_sha256 '<hash>'. Use a lowercase 64-character SHA-256 value."
  static ExplicitPoseDocumentError invalidModelSHA256(std::string hash);
  /// "Pose document model_sha256 mismatch (expected <expected>, got <actual>)."
  static ExplicitPoseDocumentError modelSHA256Mismatch(std::string expected, std::string actual);
  /// "A pose document may contain at most <maximum> poses."
  static ExplicitPoseDocumentError tooManyPoses(std::int64_t maximum);
  /// "Pose at index <index> has an empty id."
  static ExplicitPoseDocumentError invalidPoseID(std::int64_t index);
  /// "Pose id '<id>' is duplicated."
  static ExplicitPoseDocumentError duplicatePoseID(std::string id);
  /// "Pose '<id>' may contain at most <maximum> node rotations."
  static ExplicitPoseDocumentError tooManyRotations(std::string poseID, std::int64_t maximum);
  /// "Pose '<id>' specifies selector '<selector>' more than once."
  static ExplicitPoseDocumentError duplicateSelector(std::string poseID, std::string selector);
  /// "A pose document must contain at least one explicit pose."
  static ExplicitPoseDocumentError noPoses();

  Kind kind() const noexcept { return kind_; }

 private:
  ExplicitPoseDocumentError(Kind kind, std::string description)
      : Error(std::move(description)), kind_(kind) {}
  Kind kind_;
};

}  // namespace orvanel
