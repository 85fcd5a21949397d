/*
 * Decodes, validates and encodes camera preset documents. decode rejects input over the byte limit
 * before parsing anything. cameraPresetDocumentFromJson then reads every required key, checks the
 * schema, version and coordinate space, trims the name and runs validate. validate throws
 * CameraPresetDocumentError for the first rule a document breaks, and toJson calls it before
 * writing, so a document that fails validation never reaches JSON.
 */
#include "types/camera_preset_document.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/json/json_parser.h"
#include "platform/json/object_reader.h"
#include "platform/text/grapheme_count.h"
#include "platform/text/whitespace.h"
#include "types/camera_preset_document_error.h"

namespace orvanel {
namespace {

bool isFinite(const CodableVector3& vector) {
  return std::isfinite(vector.x) && std::isfinite(vector.y) && std::isfinite(vector.z);
}

}  // namespace

CameraPresetDocument CameraPresetDocument::decode(std::string_view bytes) {
  // The size is checked before any parsing, and the same limit is also passed to the parser.
  if (bytes.size() > kMaximumByteCount) {
    throw CameraPresetDocumentError::payloadTooLarge(static_cast<std::int64_t>(kMaximumByteCount));
  }
  return cameraPresetDocumentFromJson(json::parseJson(bytes, kMaximumByteCount));
}

CameraPresetDocument cameraPresetDocumentFromJson(const nlohmann::json& value) {
  const json::ObjectReader reader(value);
  // Every key is read before any value is checked, so a missing or wrongly typed key is reported
  // ahead of a wrong schema or version.
  std::string schema = reader.requiredString("schema");
  const auto version = reader.requiredInteger<std::int64_t>("version");
  const std::string name = reader.requiredString("name");
  std::string coordinateSpace = reader.requiredString("coordinateSpace");
  const CameraState camera = cameraStateFromJson(reader.require("camera"), "camera");

  if (schema != CameraPresetDocument::kSchema) {
    throw CameraPresetDocumentError::invalidSchema(std::move(schema));
  }
  if (version != CameraPresetDocument::kVersion) {
    throw CameraPresetDocumentError::unsupportedVersion(version);
  }
  const auto space = cameraPresetCoordinateSpaceFromRawValue(coordinateSpace);
  if (!space) {
    throw CameraPresetDocumentError::unsupportedCoordinateSpace(std::move(coordinateSpace));
  }
  CameraPresetDocument document{std::move(schema), version,
                                std::string(text::trimmedOfWhitespaceAndNewlines(name)), *space,
                                camera};
  document.validate();
  return document;
}

void CameraPresetDocument::validate() const {
  if (schema != kSchema) {
    throw CameraPresetDocumentError::invalidSchema(schema);
  }
  if (version != kVersion) {
    throw CameraPresetDocumentError::unsupportedVersion(version);
  }
  // Length is counted in graphemes, so a character made of several code points counts as one.
  const std::size_t length = text::graphemeCount(name);
  if (length < 1 || length > kMaximumNameLength ||
      text::trimmedOfWhitespaceAndNewlines(name) != name) {
    throw CameraPresetDocumentError::invalidName();
  }
  // NaN or infinity in any component of position, euler angles or target is rejected.
  if (!isFinite(camera.position) || !isFinite(camera.eulerAngles) || !isFinite(camera.target)) {
    throw CameraPresetDocumentError::nonFiniteCameraValue();
  }
  // Written so that NaN fails too.
  if (!(camera.fieldOfView > 0 && camera.fieldOfView < 180)) {
    throw CameraPresetDocumentError::invalidFieldOfView();
  }
  // Float comparison: 0 and -0 are the same coordinate.
  if (camera.position.x == camera.target.x && camera.position.y == camera.target.y &&
      camera.position.z == camera.target.z) {
    throw CameraPresetDocumentError::coincidentPositionAndTarget();
  }
}

nlohmann::json toJson(const CameraPresetDocument& document) {
  // validate throws before anything is written. The coordinate space is stored as its raw string
  // value.
  document.validate();
  nlohmann::json value = nlohmann::json::object();
  value["schema"] = document.schema;
  value["version"] = document.version;
  value["name"] = document.name;
  value["coordinateSpace"] = std::string(rawValue(document.coordinateSpace));
  value["camera"] = toJson(document.camera);
  return value;
}

}  // namespace orvanel
