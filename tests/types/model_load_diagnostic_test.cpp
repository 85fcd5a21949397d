/*
 * Tests model load diagnostics: the identity string and printed line built from their fields,
 * equality over all five fields, and JSON coding with an optional resource path.
 */
#include "types/model_load_diagnostic.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/json/json_error.h"
#include "platform/json/json_parser.h"

namespace orvanel {
namespace {

ModelLoadDiagnostic copyFailed() {
  return {ModelDiagnosticSeverity::warning, "resource.copy-failed", ModelFormat::obj,
          "The texture could not be copied.", "textures/wood.png"};
}

TEST(ModelLoadDiagnosticTest, IdentityPutsTheResourcePathBeforeTheMessage) {
  // The id joins severity, code, format, resource path and message with bars, placing the path
  // before the message. A missing path leaves an empty slot between two bars instead of dropping
  // it, so every id keeps five parts.
  EXPECT_EQ(copyFailed().id(),
            "warning|resource.copy-failed|obj|textures/wood.png|The texture could not be copied.");
  ModelLoadDiagnostic withoutPath = copyFailed();
  withoutPath.resourcePath.reset();
  EXPECT_EQ(withoutPath.id(), "warning|resource.copy-failed|obj||The texture could not be copied.");
}

TEST(ModelLoadDiagnosticTest, PrintedLine) {
  // The printed line leaves out the format and the resource path.
  EXPECT_EQ(copyFailed().printedLine(),
            "orvanel-render: warning [resource.copy-failed]: The texture could not be copied.");
}

TEST(ModelLoadDiagnosticTest, EqualityComparesAllFiveFields) {
  EXPECT_EQ(copyFailed(), copyFailed());
  ModelLoadDiagnostic other = copyFailed();
  other.resourcePath.reset();
  EXPECT_NE(other, copyFailed());
  other = copyFailed();
  other.severity = ModelDiagnosticSeverity::error;
  EXPECT_NE(other, copyFailed());
  other = copyFailed();
  // Dropping only the final period makes the messages unequal, so text compares exactly apart from
  // canonical equivalence.
  other.message = "The texture could not be copied";
  EXPECT_NE(other, copyFailed());
  // Canonically equivalent texts are equal.
  ModelLoadDiagnostic composed = copyFailed();
  ModelLoadDiagnostic decomposed = copyFailed();
  composed.resourcePath = "caf\xC3\xA9.png";
  decomposed.resourcePath = "cafe\xCC\x81.png";
  EXPECT_EQ(composed, decomposed);
}

TEST(ModelLoadDiagnosticTest, JsonWritesResourcePathOnlyWhenPresent) {
  ModelLoadDiagnostic diagnostic = copyFailed();
  // Five keys are written when the path is set. Without a path the resourcePath key is left out
  // rather than written as null.
  EXPECT_EQ(toJson(diagnostic).size(), 5u);
  EXPECT_EQ(modelLoadDiagnosticFromJson(toJson(diagnostic)), diagnostic);
  diagnostic.resourcePath.reset();
  const nlohmann::json encoded = toJson(diagnostic);
  EXPECT_EQ(encoded.size(), 4u);
  EXPECT_FALSE(encoded.contains("resourcePath"));

  // Unknown keys are ignored when reading, and an absent resourcePath reads as no value.
  const nlohmann::json read = json::parseJson(
      R"({"severity": "info", "code": "c", "format": "glb", "message": "m", "extra": 1})", 1000);
  const ModelLoadDiagnostic decoded = modelLoadDiagnosticFromJson(read);
  EXPECT_EQ(decoded.format, ModelFormat::glb);
  EXPECT_FALSE(decoded.resourcePath.has_value());
}

TEST(ModelLoadDiagnosticTest, JsonRefusesMissingKeysAndUnknownRawValues) {
  // A missing severity, a raw value in another case and a number where a string belongs each throw
  // JsonError.
  for (const char* text : {
           R"({"code": "c", "format": "glb", "message": "m"})",
           R"({"severity": "Info", "code": "c", "format": "glb", "message": "m"})",
           R"({"severity": "info", "code": "c", "format": "GLB", "message": "m"})",
           R"({"severity": "info", "code": 1, "format": "glb", "message": "m"})",
       }) {
    EXPECT_THROW(modelLoadDiagnosticFromJson(json::parseJson(text, 1000)), json::JsonError) << text;
  }
}

}  // namespace
}  // namespace orvanel
