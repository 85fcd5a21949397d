#include "types/model_format.h"

#include <nlohmann/json.hpp>

#include "platform/fs/path_components.h"
#include "platform/json/json_values.h"

namespace orvanel {

std::string_view rawValue(ModelFormat format) {
  switch (format) {
    case ModelFormat::fbx:
      return "fbx";
    case ModelFormat::obj:
      return "obj";
    case ModelFormat::dae:
      return "dae";
    case ModelFormat::scn:
      return "scn";
    case ModelFormat::usd:
      return "usd";
    case ModelFormat::usda:
      return "usda";
    case ModelFormat::usdc:
      return "usdc";
    case ModelFormat::usdz:
      return "usdz";
    case ModelFormat::gltf:
      return "gltf";
    case ModelFormat::glb:
      return "glb";
    case ModelFormat::stl:
      return "stl";
    case ModelFormat::ply:
      break;
  }
  return "ply";
}

std::optional<ModelFormat> modelFormatFromRawValue(std::string_view text) {
  for (const ModelFormat format : kAllModelFormats) {
    if (rawValue(format) == text)
      return format;
  }
  return std::nullopt;
}

std::string supportedFileListDescription() {
  std::string description;
  for (const ModelFormat format : kAllModelFormats) {
    if (!description.empty())
      description += ", ";
    for (const char c : rawValue(format))
      description += static_cast<char>(c - 'a' + 'A');
  }
  return description;
}

std::optional<ModelFormat> modelFormatForFile(const std::filesystem::path& file) {
  // ASCII lower-casing is enough: the only non-ASCII letter whose lower case is ASCII is the
  // Kelvin sign (to "k"), and no raw value contains a "k".
  return modelFormatFromRawValue(fs::lowercasePathExtension(file));
}

nlohmann::json toJson(ModelFormat format) {
  return std::string(rawValue(format));
}

ModelFormat modelFormatFromJson(const nlohmann::json& value, std::string_view path) {
  const std::string text = json::stringValue(value, path);
  const auto format = modelFormatFromRawValue(text);
  if (!format)
    json::failInvalidValue(path, "\"" + text + "\" is not a model format.");
  return *format;
}

}  // namespace orvanel
