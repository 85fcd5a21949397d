/*
 * Tests for decoding, validating and writing camera preset documents. Each case patches a known
 * valid preset held as JSON, turns it into text, passes it to decode and compares the error kind
 * thrown, if any, with the expected kind. Several cases break two rules at once, which fixes the
 * order of the checks: a document that breaks two rules reports the one checked first. Size is
 * checked before parsing, and the JSON reader's errors come before any document rule. validate and
 * toJson apply the same rules to documents built in code.
 */
#include "types/camera_preset_document.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/json/json_error.h"
#include "types/camera_preset_document_error.h"

namespace orvanel {
namespace {

using Kind = CameraPresetDocumentError::Kind;

// A valid preset's JSON, with the given fields replaced (or removed when given null).
nlohmann::json presetJSON(const nlohmann::json& changes = nlohmann::json::object()) {
  // Every field here passes all rules, so each case breaks only what its changes replace.
  nlohmann::json value = {
      {"schema", "orvanel-camera-preset"},
      {"version", 1},
      {"name", "Front three-quarter"},
      {"coordinateSpace", "scene"},
      {"camera",
       {{"position", {{"x", 2}, {"y", 1.5}, {"z", 4}}},
        {"eulerAngles", {{"x", -0.3}, {"y", 0.45}, {"z", 0}}},
        {"target", {{"x", 0}, {"y", 0.5}, {"z", 0}}},
        {"fieldOfView", 40}}},
  };
  // merge_patch follows JSON Merge Patch. Nested objects merge key by key, so {"camera":
  // {"fieldOfView": 180}} keeps the position, angles and target. A null value removes its key,
  // which the reader-error tests use to drop fields.
  value.merge_patch(changes);
  return value;
}

std::string presetText(const nlohmann::json& changes = nlohmann::json::object()) {
  return presetJSON(changes).dump();
}

// Returns the kind of CameraPresetDocumentError that decode throws, or nullopt when decoding
// succeeds. Any other exception, such as the JSON reader's, passes through to the test.
std::optional<Kind> decodeFailure(const std::string& bytes) {
  try {
    CameraPresetDocument::decode(bytes);
  } catch (const CameraPresetDocumentError& error) {
    return error.kind();
  }
  return std::nullopt;
}

TEST(CameraPresetDocumentTest, DecodesTheExampleDocument) {
  const CameraPresetDocument document = CameraPresetDocument::decode(presetText());
  EXPECT_EQ(document.schema, "orvanel-camera-preset");
  EXPECT_EQ(document.version, 1);
  EXPECT_EQ(document.name, "Front three-quarter");
  EXPECT_EQ(document.coordinateSpace, CameraPresetCoordinateSpace::scene);
  EXPECT_EQ(document.camera.position, (CodableVector3{2, 1.5f, 4}));
  EXPECT_EQ(document.camera.eulerAngles, (CodableVector3{-0.3f, 0.45f, 0}));
  EXPECT_EQ(document.camera.target, (CodableVector3{0, 0.5f, 0}));
  EXPECT_EQ(document.camera.fieldOfView, 40.0);
}

TEST(CameraPresetDocumentTest, RulesAndTheirOrder) {
  const std::string eighty(80, 'a');
  // Each of these characters is four bytes, so 80 of them make 320 bytes. The name still passes
  // while 81 characters fail, so the 80 limit counts characters, not bytes.
  std::string eightyEmoji;
  for (int i = 0; i < 80; ++i)
    eightyEmoji += "\xF0\x9F\x8E\xA5";  // U+1F3A5 movie camera
  struct Case {
    nlohmann::json changes;
    std::optional<Kind> expected;
  };
  // Cases with two broken fields fix the order of checks: schema, version, coordinate space, name,
  // then field of view. The field of view bounds are exclusive, so 0 and 180 fail while 179.999
  // and the smallest positive double pass. A target with x of -0.0 still coincides with a position
  // at 0.
  const Case cases[] = {
      {{{"schema", "Orvanel-Camera-Preset"}}, Kind::invalidSchema},
      {{{"version", 2}}, Kind::unsupportedVersion},
      {{{"version", 0}}, Kind::unsupportedVersion},
      {{{"version", -1}}, Kind::unsupportedVersion},
      {{{"coordinateSpace", "world"}}, Kind::unsupportedCoordinateSpace},
      {{{"schema", "x"}, {"version", 2}}, Kind::invalidSchema},
      {{{"version", 2}, {"coordinateSpace", "world"}}, Kind::unsupportedVersion},
      {{{"coordinateSpace", "world"}, {"name", ""}}, Kind::unsupportedCoordinateSpace},
      {{{"name", "   "}}, Kind::invalidName},
      {{{"name", ""}}, Kind::invalidName},
      {{{"name", "\u3000\u2028"}}, Kind::invalidName},
      {{{"name", eighty}}, std::nullopt},
      {{{"name", eighty + "a"}}, Kind::invalidName},
      {{{"name", eightyEmoji}}, std::nullopt},
      {{{"name", eightyEmoji + "\xF0\x9F\x8E\xA5"}}, Kind::invalidName},
      {{{"camera", {{"fieldOfView", 180}}}}, Kind::invalidFieldOfView},
      {{{"camera", {{"fieldOfView", 0}}}}, Kind::invalidFieldOfView},
      {{{"camera", {{"fieldOfView", -10}}}}, Kind::invalidFieldOfView},
      {{{"camera", {{"fieldOfView", 179.999}}}}, std::nullopt},
      {{{"camera", {{"fieldOfView", 5e-324}}}}, std::nullopt},
      {{{"camera",
         {{"position", {{"x", 0}, {"y", 0}, {"z", 0}}},
          {"target", {{"x", -0.0}, {"y", 0}, {"z", 0}}}}}},
       Kind::coincidentPositionAndTarget},
      {{{"name", " "}, {"camera", {{"fieldOfView", 0}}}}, Kind::invalidName},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decodeFailure(presetText(c.changes)), c.expected) << c.changes.dump();
  }
}

TEST(CameraPresetDocumentTest, NameIsTrimmedOfWhiteSpaceAndLineBreaks) {
  EXPECT_EQ(CameraPresetDocument::decode(presetText({{"name", "  Hero shot  "}})).name,
            "Hero shot");
  EXPECT_EQ(CameraPresetDocument::decode(presetText({{"name", "\t\nHero\u00a0shot\u0085\r"}})).name,
            "Hero\u00a0shot");
}

TEST(CameraPresetDocumentTest, SizeIsCheckedBeforeAnyJSON) {
  // Spaces after the JSON keep it valid, so only the byte count changes between the two decodes.
  std::string exactly = presetText();
  exactly.append(CameraPresetDocument::kMaximumByteCount - exactly.size(), ' ');
  EXPECT_NO_THROW(CameraPresetDocument::decode(exactly));
  // One byte more fails with the size error, whatever the bytes are.
  EXPECT_EQ(decodeFailure(exactly + " "), Kind::payloadTooLarge);
  // Unbalanced braces get the size error rather than a parse error, so the size check runs before
  // the JSON reader.
  EXPECT_EQ(decodeFailure(std::string(65537, '{')), Kind::payloadTooLarge);
  try {
    CameraPresetDocument::decode(std::string(65537, 'x'));
  } catch (const CameraPresetDocumentError& error) {
    // The thrown error compares equal to one built with 65536, not with the 65537 bytes given. Its
    // description shows that value in KiB.
    EXPECT_EQ(error.description(), "Camera presets must be smaller than 64 KiB.");
    EXPECT_EQ(error, CameraPresetDocumentError::payloadTooLarge(65536));
  }
}

// The third input drops camera and also breaks the schema, yet still gets the reader's error, so
// reading finishes before any document rule applies. The version 1.0 case shows that a
// whole-number float is not accepted where an integer is read.
TEST(CameraPresetDocumentTest, ReaderErrorsComeBeforeTheDocumentRules) {
  // Missing keys, wrong types and malformed text are the JSON reader's errors.
  const std::string inputs[] = {
      "{",
      "[]",
      presetText({{"camera", nullptr}, {"schema", "x"}}),
      presetText({{"camera", {{"fieldOfView", nullptr}}}}),
      presetText({{"version", 1.0}}),
      presetText({{"version", "1"}}),
      presetText({{"name", 5}}),
      presetText({{"camera", {{"target", {{"z", nullptr}}}}}}),
      // JSON has no infinity; a number beyond the float range is the reader's range error.
      presetText({{"camera", {{"position", {{"x", 1e39}}}}}}),
  };
  for (const std::string& input : inputs) {
    EXPECT_THROW(CameraPresetDocument::decode(input), json::JsonError) << input;
  }
  // Unknown keys are ignored.
  EXPECT_NO_THROW(CameraPresetDocument::decode(presetText({{"extra", {1, 2}}})));
}

TEST(CameraPresetDocumentTest, ErrorDescriptions) {
  // Sizes are described in whole KiB rounded down: 2047 / 1024 gives 1 and 65536 / 1024 gives 64.
  const std::pair<CameraPresetDocumentError, const char*> cases[] = {
      {CameraPresetDocumentError::payloadTooLarge(65536),
       "Camera presets must be smaller than 64 KiB."},
      {CameraPresetDocumentError::payloadTooLarge(2047),
       "Camera presets must be smaller than 1 KiB."},
      {CameraPresetDocumentError::invalidSchema("x"),
       "This file is not an Orvanel 3D camera preset."},
      {CameraPresetDocumentError::unsupportedVersion(2),
       "This camera preset was created with a newer, unsupported version."},
      {CameraPresetDocumentError::unsupportedCoordinateSpace("world"),
       "This camera preset uses an unsupported coordinate space."},
      {CameraPresetDocumentError::invalidName(),
       "Enter a camera preset name between 1 and 80 characters."},
      {CameraPresetDocumentError::nonFiniteCameraValue(),
       "The camera preset contains an invalid position or angle."},
      {CameraPresetDocumentError::invalidFieldOfView(),
       "The camera field of view must be between 0 and 180 degrees."},
      {CameraPresetDocumentError::coincidentPositionAndTarget(),
       "The camera position and target must be different."},
  };
  for (const auto& [error, description] : cases) {
    EXPECT_EQ(error.description(), description);
  }
  // Errors compare by kind and by the value they carry, so versions 2 and 3 differ.
  EXPECT_EQ(CameraPresetDocumentError::unsupportedVersion(2),
            CameraPresetDocumentError::unsupportedVersion(2));
  EXPECT_FALSE(CameraPresetDocumentError::unsupportedVersion(2) ==
               CameraPresetDocumentError::unsupportedVersion(3));
}

// Documents built in code skip parsing and trimming, so validate alone must catch non-finite
// values. Each case copies the decoded valid document, applies one change and records the expected
// kind.
TEST(CameraPresetDocumentTest, ValidationOfBuiltDocumentsInOrder) {
  const CameraPresetDocument valid = CameraPresetDocument::decode(presetText());
  const float infinity = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    CameraPresetDocument document;
    std::optional<Kind> expected;
  };
  std::vector<Case> cases;
  auto add = [&](auto change, std::optional<Kind> expected) {
    CameraPresetDocument document = valid;
    change(document);
    cases.push_back({document, expected});
  };
  add([](auto&) {}, std::nullopt);
  add([&](auto& d) { d.camera.position.x = infinity; }, Kind::nonFiniteCameraValue);
  add([&](auto& d) { d.camera.eulerAngles.z = nan; }, Kind::nonFiniteCameraValue);
  add([&](auto& d) { d.camera.target.y = -infinity; }, Kind::nonFiniteCameraValue);
  // A NaN or infinite field of view reports invalidFieldOfView rather than nonFiniteCameraValue,
  // so the range rule itself must reject NaN.
  add([&](auto& d) { d.camera.fieldOfView = std::numeric_limits<double>::quiet_NaN(); },
      Kind::invalidFieldOfView);
  add([&](auto& d) { d.camera.fieldOfView = std::numeric_limits<double>::infinity(); },
      Kind::invalidFieldOfView);
  // validate does not trim: a name with a leading space is rejected rather than cleaned.
  add([&](auto& d) { d.name = " padded"; }, Kind::invalidName);
  // A letter followed by a combining mark is accepted as a name.
  add([&](auto& d) { d.name = "e\u0301"; }, std::nullopt);
  // Schema comes before the finite-value check, and the next case puts the finite-value check
  // before the field of view range.
  add(
      [&](auto& d) {
        d.schema = "x";
        d.camera.position.x = nan;
      },
      Kind::invalidSchema);
  add(
      [&](auto& d) {
        d.camera.fieldOfView = 0;
        d.camera.position.x = nan;
      },
      Kind::nonFiniteCameraValue);
  for (const Case& c : cases) {
    std::optional<Kind> failure;
    try {
      c.document.validate();
    } catch (const CameraPresetDocumentError& error) {
      failure = error.kind();
    }
    EXPECT_EQ(failure, c.expected) << c.document.name;
  }
}

TEST(CameraPresetDocumentTest, WritingValidatesAndRoundTrips) {
  const CameraPresetDocument document = CameraPresetDocument::decode(presetText());
  // A valid document written by toJson reads back equal, and its coordinate space is written as
  // the raw string "scene".
  EXPECT_EQ(cameraPresetDocumentFromJson(toJson(document)), document);
  EXPECT_EQ(toJson(document)["coordinateSpace"], "scene");

  CameraPresetDocument broken = document;
  // Copying the position into the target breaks only the coincidence rule, so toJson must throw
  // that kind before writing anything.
  broken.camera.target = broken.camera.position;
  try {
    toJson(broken);
    ADD_FAILURE() << "wrote an invalid preset";
  } catch (const CameraPresetDocumentError& error) {
    EXPECT_EQ(error.kind(), Kind::coincidentPositionAndTarget);
  }
  broken = document;
  broken.camera.position.y = std::numeric_limits<float>::quiet_NaN();
  EXPECT_THROW(toJson(broken), CameraPresetDocumentError);
}

}  // namespace
}  // namespace orvanel
