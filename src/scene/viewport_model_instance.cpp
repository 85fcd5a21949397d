/*
 * Builds, resolves and serialises the model instances placed in the scene. forWholeScene makes a
 * fresh instance from a model file and its asset directories, keeping paths as strings.
 * resolvedPath and resolvedAssetDirectories turn those strings back into filesystem paths against
 * a caller-given base directory, treating only a leading "/" as absolute. toJson and
 * viewportModelInstanceFromJson round-trip an instance through JSON. Reading goes through an
 * ObjectReader rooted at `path` so that failures name the full key path, and both UUID fields are
 * checked and upper-cased as they are read.
 */
#include "scene/viewport_model_instance.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "articulation/rigid_articulation_json.h"
#include "platform/fs/uuid_text.h"
#include "platform/json/object_reader.h"

namespace orvanel {

// The format is passed through, and every field not set here keeps its default-constructed value.
// Asset directories are stored as their string forms, in the given order.
ViewportModelInstance ViewportModelInstance::forWholeScene(
    const std::filesystem::path& modelPath,
    const std::vector<std::filesystem::path>& assetDirectories, ModelFormat format) {
  ViewportModelInstance instance;
  // Each call draws a new id, so loading the same file twice gives two instances with different
  // ids.
  instance.id = fs::makeUuidText();
  // Only the last path component is kept, so "/models/robot.usdz" gives "robot.usdz"; a path that
  // ends in a separator has an empty filename.
  instance.displayName = modelPath.filename().string();
  instance.format = format;
  instance.modelPath = modelPath.string();
  for (const auto& directory : assetDirectories) {
    instance.assetDirectoryPaths.push_back(directory.string());
  }
  return instance;
}

std::filesystem::path ViewportModelInstance::resolvedPath(const std::string& path,
                                                          const std::filesystem::path& base) {
  // The emptiness test must come first, because front() on an empty string is undefined. For
  // example, "meshes" with base "/proj" gives "/proj/meshes", while "/abs/x" is returned
  // unchanged.
  if (!path.empty() && path.front() == '/') {
    return std::filesystem::path(path);
  }
  return base / path;
}

std::vector<std::filesystem::path> ViewportModelInstance::resolvedAssetDirectories(
    const std::filesystem::path& base) const {
  std::vector<std::filesystem::path> result;
  // Each stored path yields exactly one resolved path, so the size is known in advance.
  result.reserve(assetDirectoryPaths.size());
  for (const auto& path : assetDirectoryPaths) {
    result.push_back(resolvedPath(path, base));
  }
  return result;
}

}  // namespace orvanel

namespace orvanel {
namespace {

// Reads a required string key, rejects text that isUuidText refuses, and returns the rest
// upper-cased; digits and hyphens pass through unchanged.
std::string uuidValue(const json::ObjectReader& reader, std::string_view key) {
  std::string text = reader.requiredString(key);
  if (!fs::isUuidText(text)) {
    reader.failInvalidValue(key, "It must be a UUID.");
  }
  // Compared and stored in the upper-case form the program writes.
  for (char& c : text) {
    // The cast to unsigned char is needed because passing a negative char value to std::toupper is
    // undefined.
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return text;
}

}  // namespace

// Nested types are written through their own toJson overloads. The diagnostics are collected into
// an explicit array first, so the key holds an array even when the list is empty.
nlohmann::json toJson(const ViewportModelInstance& instance) {
  nlohmann::json diagnostics = nlohmann::json::array();
  for (const auto& diagnostic : instance.diagnostics) {
    diagnostics.push_back(toJson(diagnostic));
  }
  nlohmann::json result{
      {"id", instance.id},
      {"displayName", instance.displayName},
      {"format", toJson(instance.format)},
      {"modelPath", instance.modelPath},
      {"assetDirectoryPaths", instance.assetDirectoryPaths},
      {"transform", toJson(instance.transform)},
      {"modelInfo", toJson(instance.modelInfo)},
      {"diagnostics", std::move(diagnostics)},
      {"blocksRigidArticulationInference", instance.blocksRigidArticulationInference},
      {"partPresentationState", toJson(instance.partPresentationState)}};
  // Optional fields are added only after the initializer and only when set, so an unset one leaves
  // its key out rather than writing null.
  if (instance.libraryItemID) {
    result["libraryItemID"] = *instance.libraryItemID;
  }
  if (instance.selectedAnimationID) {
    result["selectedAnimationID"] = *instance.selectedAnimationID;
  }
  if (instance.rigidArticulationDescriptor) {
    result["rigidArticulationDescriptor"] = toJson(*instance.rigidArticulationDescriptor);
  }
  return result;
}

// The keys id, displayName, format, modelPath, assetDirectoryPaths, transform and modelInfo are
// required; every other key may be missing. Each nested reader gets reader.keyPath(key), so its
// errors carry the full path.
ViewportModelInstance viewportModelInstanceFromJson(const nlohmann::json& value,
                                                    const std::string& path) {
  json::ObjectReader reader(value, path);
  ViewportModelInstance instance;
  instance.id = uuidValue(reader, "id");
  // When the key is present, it must hold a UUID string, exactly like "id".
  if (reader.find("libraryItemID") != nullptr) {
    instance.libraryItemID = uuidValue(reader, "libraryItemID");
  }
  instance.displayName = reader.requiredString("displayName");
  instance.format = modelFormatFromJson(reader.require("format"), reader.keyPath("format"));
  instance.modelPath = reader.requiredString("modelPath");
  json::ArrayReader directories = reader.requiredArray("assetDirectoryPaths");
  // Elements are read by index with directories.string(i), which keeps their order.
  for (std::size_t i = 0; i < directories.size(); ++i) {
    instance.assetDirectoryPaths.push_back(directories.string(i));
  }
  instance.transform =
      modelTransformFromJson(reader.require("transform"), reader.keyPath("transform"));
  instance.modelInfo = modelInfoFromJson(reader.require("modelInfo"), reader.keyPath("modelInfo"));
  // Unlike the two id fields, this string is not checked as a UUID; when the key is missing, it
  // stays empty.
  instance.selectedAnimationID = reader.optionalString("selectedAnimationID");
  // When "diagnostics" is missing, the list stays empty. Each element is parsed with its own
  // element path for error reporting.
  if (std::optional<json::ArrayReader> diagnostics = reader.optionalArray("diagnostics")) {
    for (std::size_t i = 0; i < diagnostics->size(); ++i) {
      instance.diagnostics.push_back(
          modelLoadDiagnosticFromJson(diagnostics->at(i), diagnostics->elementPath(i)));
    }
  }
  // When the key is missing, the descriptor stays unset.
  if (const nlohmann::json* descriptor = reader.find("rigidArticulationDescriptor")) {
    instance.rigidArticulationDescriptor = rigidArticulationDescriptorFromJson(
        *descriptor, reader.keyPath("rigidArticulationDescriptor"));
  }
  // A missing flag reads as false.
  instance.blocksRigidArticulationInference =
      reader.optionalBool("blocksRigidArticulationInference").value_or(false);
  // When the key is missing, the part state keeps its default-constructed value.
  if (const nlohmann::json* state = reader.find("partPresentationState")) {
    instance.partPresentationState =
        partPresentationStateFromJson(*state, reader.keyPath("partPresentationState"));
  }
  return instance;
}

}  // namespace orvanel
