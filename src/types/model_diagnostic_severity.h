#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace orvanel {

/// How serious a load remark is, in this order; raw values "info", "warning", "error".
enum class ModelDiagnosticSeverity { info, warning, error };

std::string_view rawValue(ModelDiagnosticSeverity severity);
/// The severity spelled exactly as a raw value, else nothing.
std::optional<ModelDiagnosticSeverity> modelDiagnosticSeverityFromRawValue(std::string_view text);

/// JSON form: the raw value as a string.
nlohmann::json toJson(ModelDiagnosticSeverity severity);
/// Reads the JSON form; throws json::JsonError naming `path` for anything else.
ModelDiagnosticSeverity modelDiagnosticSeverityFromJson(const nlohmann::json& value,
                                                        std::string_view path);

}  // namespace orvanel
