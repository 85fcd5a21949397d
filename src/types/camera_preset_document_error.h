#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "platform/error/error.h"

namespace orvanel {

/// Why a camera preset was refused. The payloads (the offending values) are kept for callers but
/// are not part of any message.
class CameraPresetDocumentError : public Error {
 public:
  enum class Kind {
    payloadTooLarge,
    invalidSchema,
    unsupportedVersion,
    unsupportedCoordinateSpace,
    invalidName,
    nonFiniteCameraValue,
    invalidFieldOfView,
    coincidentPositionAndTarget,
  };

  /// "Camera presets must be smaller than <maximumByteCount / 1024> KiB."
  static CameraPresetDocumentError payloadTooLarge(std::int64_t maximumByteCount);
  static CameraPresetDocumentError invalidSchema(std::string schema);
  static CameraPresetDocumentError unsupportedVersion(std::int64_t version);
  static CameraPresetDocumentError unsupportedCoordinateSpace(std::string coordinateSpace);
  static CameraPresetDocumentError invalidName();
  static CameraPresetDocumentError nonFiniteCameraValue();
  static CameraPresetDocumentError invalidFieldOfView();
  static CameraPresetDocumentError coincidentPositionAndTarget();

  Kind kind() const noexcept { return kind_; }
  /// The offending value: the maximum byte count of `payloadTooLarge`, the version of
  /// `unsupportedVersion`, the text of `invalidSchema` and `unsupportedCoordinateSpace`; nothing
  /// for the other cases.
  const std::variant<std::monostate, std::int64_t, std::string>& payload() const noexcept {
    return payload_;
  }

  /// Equal when case and payload are equal.
  friend bool operator==(const CameraPresetDocumentError& a, const CameraPresetDocumentError& b) {
    return a.kind_ == b.kind_ && a.payload_ == b.payload_;
  }

 private:
  CameraPresetDocumentError(Kind kind,
                            std::variant<std::monostate, std::int64_t, std::string> payload);

  Kind kind_;
  std::variant<std::monostate, std::int64_t, std::string> payload_;
};

}  // namespace orvanel
