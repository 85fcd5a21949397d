#include "types/model_load_diagnostic.h"

#include <nlohmann/json.hpp>

#include "platform/json/object_reader.h"
#include "platform/text/canonical_text.h"

namespace orvanel {

std::string ModelLoadDiagnostic::id() const {
  std::string identity(rawValue(severity));
  identity += '|';
  identity += code;
  identity += '|';
  identity += rawValue(format);
  identity += '|';
  identity += resourcePath.value_or("");
  identity += '|';
  identity += message;
  return identity;
}

std::string ModelLoadDiagnostic::printedLine() const {
  return "orvanel-render: " + std::string(rawValue(severity)) + " [" + code + "]: " + message;
}

bool operator==(const ModelLoadDiagnostic& left, const ModelLoadDiagnostic& right) {
  if (left.severity != right.severity || left.format != right.format ||
      left.resourcePath.has_value() != right.resourcePath.has_value()) {
    return false;
  }
  return text::canonicallyEqual(left.code, right.code) &&
         text::canonicallyEqual(left.message, right.message) &&
         (!left.resourcePath || text::canonicallyEqual(*left.resourcePath, *right.resourcePath));
}

nlohmann::json toJson(const ModelLoadDiagnostic& diagnostic) {
  nlohmann::json object = {
      {"severity", toJson(diagnostic.severity)},
      {"code", diagnostic.code},
      {"format", toJson(diagnostic.format)},
      {"message", diagnostic.message},
  };
  if (diagnostic.resourcePath)
    object["resourcePath"] = *diagnostic.resourcePath;
  return object;
}

ModelLoadDiagnostic modelLoadDiagnosticFromJson(const nlohmann::json& value, std::string path) {
  const json::ObjectReader reader(value, std::move(path));
  ModelLoadDiagnostic diagnostic;
  diagnostic.severity =
      modelDiagnosticSeverityFromJson(reader.require("severity"), reader.keyPath("severity"));
  diagnostic.code = reader.requiredString("code");
  diagnostic.format = modelFormatFromJson(reader.require("format"), reader.keyPath("format"));
  diagnostic.message = reader.requiredString("message");
  diagnostic.resourcePath = reader.optionalString("resourcePath");
  return diagnostic;
}

}  // namespace orvanel
