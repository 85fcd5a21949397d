#include "types/camera_preset_document_error.h"

#include <string_view>

namespace orvanel {
namespace {

std::string descriptionOf(CameraPresetDocumentError::Kind kind,
                          const std::variant<std::monostate, std::int64_t, std::string>& payload) {
  using Kind = CameraPresetDocumentError::Kind;
  switch (kind) {
    case Kind::payloadTooLarge:
      return "Camera presets must be smaller than " +
             std::to_string(std::get<std::int64_t>(payload) / 1024) + " KiB.";
    case Kind::invalidSchema:
      return "This file is not an Orvanel 3D camera preset.";
    case Kind::unsupportedVersion:
      return "This camera preset was created with a newer, unsupported version.";
    case Kind::unsupportedCoordinateSpace:
      return "This camera preset uses an unsupported coordinate space.";
    case Kind::invalidName:
      return "Enter a camera preset name between 1 and 80 characters.";
    case Kind::nonFiniteCameraValue:
      return "The camera preset contains an invalid position or angle.";
    case Kind::invalidFieldOfView:
      return "The camera field of view must be between 0 and 180 degrees.";
    case Kind::coincidentPositionAndTarget:
      return "The camera position and target must be different.";
  }
  return {};
}

}  // namespace

CameraPresetDocumentError::CameraPresetDocumentError(
    Kind kind, std::variant<std::monostate, std::int64_t, std::string> payload)
    : Error(descriptionOf(kind, payload)), kind_(kind), payload_(std::move(payload)) {}

CameraPresetDocumentError CameraPresetDocumentError::payloadTooLarge(
    std::int64_t maximumByteCount) {
  return {Kind::payloadTooLarge, maximumByteCount};
}
CameraPresetDocumentError CameraPresetDocumentError::invalidSchema(std::string schema) {
  return {Kind::invalidSchema, std::move(schema)};
}
CameraPresetDocumentError CameraPresetDocumentError::unsupportedVersion(std::int64_t version) {
  return {Kind::unsupportedVersion, version};
}
CameraPresetDocumentError CameraPresetDocumentError::unsupportedCoordinateSpace(
    std::string coordinateSpace) {
  return {Kind::unsupportedCoordinateSpace, std::move(coordinateSpace)};
}
CameraPresetDocumentError CameraPresetDocumentError::invalidName() {
  return {Kind::invalidName, std::monostate{}};
}
CameraPresetDocumentError CameraPresetDocumentError::nonFiniteCameraValue() {
  return {Kind::nonFiniteCameraValue, std::monostate{}};
}
CameraPresetDocumentError CameraPresetDocumentError::invalidFieldOfView() {
  return {Kind::invalidFieldOfView, std::monostate{}};
}
CameraPresetDocumentError CameraPresetDocumentError::coincidentPositionAndTarget() {
  return {Kind::coincidentPositionAndTarget, std::monostate{}};
}

}  // namespace orvanel
