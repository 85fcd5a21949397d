#pragma once

#include <array>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace orvanel {

/// The input formats. The case order is the order of every list of formats the program shows.
enum class ModelFormat { fbx, obj, dae, scn, usd, usda, usdc, usdz, gltf, glb, stl, ply };

/// Every format, in case order.
inline constexpr std::array<ModelFormat, 12> kAllModelFormats = {
    ModelFormat::fbx,  ModelFormat::obj,  ModelFormat::dae,  ModelFormat::scn,
    ModelFormat::usd,  ModelFormat::usda, ModelFormat::usdc, ModelFormat::usdz,
    ModelFormat::gltf, ModelFormat::glb,  ModelFormat::stl,  ModelFormat::ply};

/// The lower-case raw value, which is also the format's identifier and its file extension.
std::string_view rawValue(ModelFormat format);
inline std::string_view fileExtension(ModelFormat format) {
  return rawValue(format);
}

/// The format whose raw value is exactly `text` (case-sensitive), else nothing.
std::optional<ModelFormat> modelFormatFromRawValue(std::string_view text);

/// "FBX, OBJ, DAE, SCN, USD, USDA, USDC, USDZ, GLTF, GLB, STL, PLY": every raw value in case
/// order, upper-cased, joined by ", ".
std::string supportedFileListDescription();

/// The one rule for recognising a file: the text after the last "." of the path's last
/// component (empty when there is none), lower-cased, read as a raw value. "Model.FBX" is fbx,
/// "scene.tar.usdz" is usdz, "model" has no format.
std::optional<ModelFormat> modelFormatForFile(const std::filesystem::path& file);

/// JSON form: the raw value as a string.
nlohmann::json toJson(ModelFormat format);
/// Reads the JSON form; throws json::JsonError (wrongType, or invalidValue for another string)
/// naming `path`.
ModelFormat modelFormatFromJson(const nlohmann::json& value, std::string_view path);

}  // namespace orvanel
