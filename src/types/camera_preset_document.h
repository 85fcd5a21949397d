#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "types/camera_state.h"

namespace orvanel {

/// The space a preset's camera values are given in: the coordinates of the scene the render
/// service builds.
enum class CameraPresetCoordinateSpace { scene };

/// "scene".
constexpr std::string_view rawValue(CameraPresetCoordinateSpace) {
  return "scene";
}

/// Exactly "scene" gives `scene`; any other text gives nothing.
constexpr std::optional<CameraPresetCoordinateSpace> cameraPresetCoordinateSpaceFromRawValue(
    std::string_view text) {
  if (text == "scene") {
    return CameraPresetCoordinateSpace::scene;
  }
  return std::nullopt;
}

/// One named camera stored as a small JSON document ("orvanel-camera-preset", version 1): where
/// it stands, how it is turned, what it looks at and its field of view. The JSON keys are the
/// field names.
struct CameraPresetDocument {
  static constexpr std::string_view kSchema = "orvanel-camera-preset";
  static constexpr std::int64_t kVersion = 1;
  /// Larger files are refused before any JSON is read; exactly this many bytes are accepted.
  static constexpr std::size_t kMaximumByteCount = 65536;
  /// The longest name, in user-perceived characters.
  static constexpr std::size_t kMaximumNameLength = 80;

  std::string schema{kSchema};
  std::int64_t version = kVersion;
  std::string name;
  CameraPresetCoordinateSpace coordinateSpace = CameraPresetCoordinateSpace::scene;
  CameraState camera;

  /// The bytes of a preset file as a validated document. Throws `CameraPresetDocumentError`
  /// (payloadTooLarge above 65,536 bytes, then the document's rules in order) or the JSON
  /// reader's `json::JsonError` (malformed text, a missing key, a wrong type).
  static CameraPresetDocument decode(std::string_view bytes);

  /// Checks the rules in order: schema, version, name (1 to 80 characters, not padded with white
  /// space), finite camera vectors, field of view strictly between 0 and 180, position apart
  /// from target. Throws the first broken rule's `CameraPresetDocumentError`.
  void validate() const;

  friend bool operator==(const CameraPresetDocument&, const CameraPresetDocument&) = default;
};

/// Reads the five keys in order, trims the name's surrounding white space and line breaks, checks
/// schema, version and coordinate space, then validates. Throws as `CameraPresetDocument::decode`.
CameraPresetDocument cameraPresetDocumentFromJson(const nlohmann::json& value);

/// Validates, then gives the JSON object with all five keys. Throws `CameraPresetDocumentError`.
nlohmann::json toJson(const CameraPresetDocument& document);

}  // namespace orvanel
