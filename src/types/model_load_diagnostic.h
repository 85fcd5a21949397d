#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "types/model_diagnostic_severity.h"
#include "types/model_format.h"

namespace orvanel {

/// One remark about a model load that does not stop it.
struct ModelLoadDiagnostic {
  ModelDiagnosticSeverity severity = ModelDiagnosticSeverity::info;
  /// Dotted lower-case kind of remark, such as "resource.copy-failed".
  std::string code;
  /// The format of the model the remark is about.
  ModelFormat format = ModelFormat::fbx;
  /// A complete sentence for the user, stored as produced.
  std::string message;
  /// The path or file name of the resource concerned, when there is one.
  std::optional<std::string> resourcePath;

  /// The identity for lists: severity, code, format, resource path ("" when absent) and message,
  /// joined by "|". Equal remarks have equal identities; nothing makes identities unique.
  std::string id() const;

  /// The line printed to standard error, without its line feed:
  /// "orvanel-render: <severity> [<code>]: <message>".
  std::string printedLine() const;

  /// Compares all five fields; texts compare as Unicode text (canonical equivalence).
  friend bool operator==(const ModelLoadDiagnostic& left, const ModelLoadDiagnostic& right);
};

/// JSON form: "severity", "code", "format", "message", and "resourcePath" only when present.
nlohmann::json toJson(const ModelLoadDiagnostic& diagnostic);
/// Reads the JSON form (unknown keys ignored, "resourcePath" optional); throws json::JsonError
/// naming `path` for a missing key, a wrong type or an unknown severity or format.
ModelLoadDiagnostic modelLoadDiagnosticFromJson(const nlohmann::json& value, std::string path = {});

}  // namespace orvanel
