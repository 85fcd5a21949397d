#include "types/model_diagnostic_severity.h"

#include <nlohmann/json.hpp>
#include <string>

#include "platform/json/json_values.h"

namespace orvanel {

std::string_view rawValue(ModelDiagnosticSeverity severity) {
  switch (severity) {
    case ModelDiagnosticSeverity::info:
      return "info";
    case ModelDiagnosticSeverity::warning:
      return "warning";
    case ModelDiagnosticSeverity::error:
      break;
  }
  return "error";
}

std::optional<ModelDiagnosticSeverity> modelDiagnosticSeverityFromRawValue(std::string_view text) {
  for (const auto severity : {ModelDiagnosticSeverity::info, ModelDiagnosticSeverity::warning,
                              ModelDiagnosticSeverity::error}) {
    if (rawValue(severity) == text)
      return severity;
  }
  return std::nullopt;
}

nlohmann::json toJson(ModelDiagnosticSeverity severity) {
  return std::string(rawValue(severity));
}

ModelDiagnosticSeverity modelDiagnosticSeverityFromJson(const nlohmann::json& value,
                                                        std::string_view path) {
  const std::string text = json::stringValue(value, path);
  const auto severity = modelDiagnosticSeverityFromRawValue(text);
  if (!severity)
    json::failInvalidValue(path, "\"" + text + "\" is not a diagnostic severity.");
  return *severity;
}

}  // namespace orvanel
