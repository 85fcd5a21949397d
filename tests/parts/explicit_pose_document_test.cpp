/*
 * Tests decoding, validation and writing of explicit pose documents. Small string builders
 * assemble the JSON text so that each case changes one field, and decodeFailure runs decode and
 * hands back the thrown ExplicitPoseDocumentError, recording a test failure when decoding succeeds
 * instead. The cases cover the size limit checked before parsing, the order in which validation
 * rules fire, the count limits at and past their bounds, the optional model hash comparison,
 * reader failures reported as invalid JSON, and a round trip through the canonical writer.
 */
#include "parts/explicit_pose_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "parts/explicit_pose_document_error.h"
#include "parts/model_pose_contract_error.h"
#include "platform/json/canonical_json_writer.h"

namespace orvanel {
namespace {

using Kind = ExplicitPoseDocumentError::Kind;

// A lowercase 64-character value, the shape model_sha256 must have to pass its format check.
const std::string kHash(64, 'a');

// The selector is pasted raw between quotes, so callers pass only text that needs no JSON
// escaping; degrees defaults to a single y turn of 30.
std::string rotation(const std::string& selector, const std::string& degrees = R"({"y": 30})") {
  return R"({"selector": ")" + selector + R"(", "local_degrees": )" + degrees + "}";
}

std::string pose(const std::string& id, const std::string& rotations) {
  return R"({"id": ")" + id + R"(", "rotations": [)" + rotations + "]}";
}

// extra is spliced in right after the version value, so it must begin with a comma; schema and
// version default to accepted values, so a case can break exactly one of them.
std::string document(const std::string& poses, const std::string& extra = {},
                     const std::string& schema = "org.orvanel.orvanel-render.poses",
                     const std::string& version = "1") {
  return R"({"schema": ")" + schema + R"(", "version": )" + version + extra + R"(, "poses": [)" +
         poses + "]}";
}

// Joins count generated items with commas and no trailing comma: count 3 gives
// item(0),item(1),item(2), and count 0 gives an empty string, which makes an empty JSON array.
std::string repeated(std::size_t count, const std::function<std::string(std::size_t)>& item) {
  std::string joined;
  for (std::size_t i = 0; i < count; ++i)
    joined += (i ? "," : "") + item(i);
  return joined;
}

ExplicitPoseDocumentError decodeFailure(const std::string& bytes) {
  try {
    ExplicitPoseDocument::decode(bytes);
  } catch (const ExplicitPoseDocumentError& error) {
    return error;
  }
  // Reached only when decode did not throw. At most 200 bytes are shown because some inputs are
  // megabytes long, and a placeholder error is returned so the caller can still compare.
  ADD_FAILURE() << "decoded: " << bytes.substr(0, 200);
  return ExplicitPoseDocumentError::noPoses();
}

TEST(ExplicitPoseDocumentTest, DecodesADocument) {
  // Keys set to null are read as absent, and unknown keys such as comment and generator are
  // accepted. The bare selector Lid decodes as name:Lid, and id:fbx:07 becomes id:fbx:7 with the
  // leading zero dropped.
  const ExplicitPoseDocument decoded = ExplicitPoseDocument::decode(document(
      pose("open", rotation("Lid", R"({"x": -90, "y": null})") + "," + rotation("id:fbx:07")) +
          "," + R"({"id": "closed", "label": null, "rotations": [], "comment": 1})",
      R"(, "model_sha256": ")" + kHash + R"(", "generator": "tool")"));
  EXPECT_EQ(decoded.schema, ExplicitPoseDocument::kSchema);
  EXPECT_EQ(decoded.version, 1);
  EXPECT_EQ(decoded.modelSHA256, kHash);
  ASSERT_EQ(decoded.poses.size(), 2u);
  EXPECT_EQ(decoded.poses[0].id, "open");
  ASSERT_EQ(decoded.poses[0].rotations.size(), 2u);
  EXPECT_EQ(decoded.poses[0].rotations[0].selector, ModelPartSelector::parse("name:Lid"));
  EXPECT_EQ(decoded.poses[0].rotations[0].localDegrees, (LocalRotationDegrees{-90, {}, {}}));
  EXPECT_EQ(decoded.poses[0].rotations[1].selector.canonicalString(), "id:fbx:7");
  EXPECT_FALSE(decoded.poses[1].label.has_value());
  EXPECT_TRUE(decoded.poses[1].rotations.empty());
}

TEST(ExplicitPoseDocumentTest, SixteenMebibyteLimitIsCheckedBeforeParsing) {
  // Pads a valid document with trailing spaces to exactly kMaximumByteCount bytes, so whitespace
  // counts toward the limit and the limit itself is accepted.
  std::string exact = document(pose("p", ""));
  exact.append(ExplicitPoseDocument::kMaximumByteCount - exact.size(), ' ');
  ASSERT_EQ(exact.size(), 16'777'216u);
  EXPECT_EQ(ExplicitPoseDocument::decode(exact).poses.size(), 1u);

  // One byte over the limit and full of unparsable braces: getting the size error rather than a
  // parse error shows the size is checked before the JSON is read.
  const std::string oversize(16'777'217, '{');
  const ExplicitPoseDocumentError error = decodeFailure(oversize);
  EXPECT_EQ(error.kind(), Kind::payloadTooLarge);
  EXPECT_EQ(error.description(), "Pose JSON is limited to 16 MiB.");
}

TEST(ExplicitPoseDocumentTest, ValidationRulesInOrder) {
  const std::string ok = pose("p", rotation("Arm"));
  struct Case {
    const char* rule;
    std::string bytes;
    std::string message;
  };
  // Several inputs break more than one rule; the first two, for example, have no poses yet report
  // the schema or version, so these cases fix which rule is checked first. Ids made only of
  // whitespace, including a tab, U+3000 or U+2028 written as JSON escapes, count as empty.
  // Selectors are compared after they are made canonical, so Arm and name:Arm collide, as do
  // id:fbx:07 and id:fbx:7.
  const Case cases[] = {
      {"schema comes first", document("", "", "org.orvanel.orvanel-render.Poses"),
       "This file is not an Orvanel renderer pose document."},
      {"version", document("", "", "org.orvanel.orvanel-render.poses", "2"),
       "This pose document uses an unsupported version."},
      {"upper-case hash", document(ok, R"(, "model_sha256": ")" + std::string(64, 'A') + "\""),
       "Invalid model_sha256 '" + std::string(64, 'A') +
           "'. Use a lowercase 64-character SHA-256 value."},
      {"short hash", document(ok, R"(, "model_sha256": ")" + std::string(63, 'a') + "\""),
       "Invalid model_sha256 '" + std::string(63, 'a') +
           "'. Use a lowercase 64-character SHA-256 value."},
      {"no poses", document(""), "A pose document must contain at least one explicit pose."},
      {"too many poses",
       document(repeated(4097, [](std::size_t i) { return pose(std::to_string(i), ""); })),
       "A pose document may contain at most 4096 poses."},
      {"blank first id", document(pose(" \\t\\u3000", "")), "Pose at index 0 has an empty id."},
      {"blank second id", document(ok + "," + pose("", "")), "Pose at index 1 has an empty id."},
      {"line separator id", document(pose("\\u2028", "")), "Pose at index 0 has an empty id."},
      {"duplicate id", document(ok + "," + pose("p", "")), "Pose id 'p' is duplicated."},
      {"too many rotations",
       document(pose("many", repeated(257,
                                      [](std::size_t i) {
                                        // The second pose has an empty id, yet the error reports
                                        // 257 rotations, so each pose's rotation count is checked
                                        // before the next pose's id.
                                        return rotation("id:fbx:" + std::to_string(i));
                                      })) +
                "," + pose("", "")),
       "Pose 'many' may contain at most 256 node rotations."},
      {"bare and prefixed name", document(pose("p", rotation("Arm") + "," + rotation("name:Arm"))),
       "Pose 'p' specifies selector 'name:Arm' more than once."},
      {"leading zeros", document(pose("p", rotation("id:fbx:07") + "," + rotation("id:fbx:7"))),
       "Pose 'p' specifies selector 'id:fbx:7' more than once."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decodeFailure(c.bytes).description(), c.message) << c.rule;
  }
}

TEST(ExplicitPoseDocumentTest, AcceptsTheLimitsAndWhatOnlyLooksAlike) {
  // 4096 poses with exactly 256 rotations in the first sit at both count limits and must decode;
  // the id:gltf selectors are all distinct, so no duplicate rule fires.
  const std::string atLimits = document(repeated(4096, [](std::size_t i) {
    return i == 0 ? pose("0", repeated(256,
                                       [](std::size_t k) {
                                         return rotation("id:gltf:" + std::to_string(k));
                                       }))
                  : pose(std::to_string(i), "");
  }));
  EXPECT_EQ(ExplicitPoseDocument::decode(atLimits).poses.size(), 4096u);
  // Ids differing in case or blanks are different; the same selector may appear in every pose;
  // an id and a path selector are not compared here.
  EXPECT_NO_THROW(ExplicitPoseDocument::decode(
      document(pose("a", rotation("id:fbx:7") + "," + rotation("path:fbx:7")) + "," +
               pose("A", rotation("id:fbx:7")) + "," + pose(" a", rotation("id:fbx:7")))));
}

TEST(ExplicitPoseDocumentTest, ModelHashIsComparedOnlyWhenBothExist) {
  ExplicitPoseDocument withHash = ExplicitPoseDocument::decode(
      document(pose("p", ""), R"(, "model_sha256": ")" + kHash + "\""));
  const std::string other(64, 'b');
  // validate compares hashes only when the document and the argument both have one; with no
  // argument it passes whatever the document holds.
  EXPECT_NO_THROW(withHash.validate(kHash));
  EXPECT_NO_THROW(withHash.validate(std::nullopt));
  try {
    withHash.validate(other);
    FAIL();
  } catch (const ExplicitPoseDocumentError& error) {
    EXPECT_EQ(error.description(),
              "Pose document model_sha256 mismatch (expected " + kHash + ", got " + other + ").");
  }
  // A copy with the hash cleared covers the other side: the argument is not even format-checked
  // when there is nothing to compare it with.
  ExplicitPoseDocument withoutHash = withHash;
  withoutHash.modelSHA256.reset();
  EXPECT_NO_THROW(withoutHash.validate("not even a hash"));
}

TEST(ExplicitPoseDocumentTest, ReaderFailuresBecomeInvalidJson) {
  const std::string ok = pose("p", rotation("Arm"));
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  };
  // Failures found while reading values (selector syntax, an empty degree set, a wrong type, a
  // missing key, a wrong top-level type) all become invalidJSON, with the reader's message after a
  // fixed prefix and the JSON path of the failing value.
  const Case cases[] = {
      {"selector path: alone", document(pose("p", rotation("path:"))),
       "Invalid pose JSON: The value of \"poses[0].rotations[0].selector\" is invalid: Invalid "
       "part selector 'path:'. Use name:<name>, id:<source-id>, path:<source-id/...>, or an "
       "unambiguous bare name."},
      {"empty local degrees", document(pose("p", rotation("Arm", "{}"))),
       "Invalid pose JSON: The value of \"poses[0].rotations[0].local_degrees\" is invalid: A "
       "node rotation must specify at least one local x, y, or z axis."},
      {"fractional version", document(ok, "", "org.orvanel.orvanel-render.poses", "1.0"),
       "Invalid pose JSON: Expected an integer for \"version\"."},
      {"missing rotations", document(R"({"id": "p"})"),
       "Invalid pose JSON: Missing required key \"rotations\" in \"poses[0]\"."},
      {"not an object", "[]", "Invalid pose JSON: Expected an object for the document."},
  };
  for (const Case& c : cases) {
    const ExplicitPoseDocumentError error = decodeFailure(c.bytes);
    EXPECT_EQ(error.kind(), Kind::invalidJSON) << c.what;
    EXPECT_EQ(error.description(), c.message) << c.what;
  }
  // Truncated text fails in the parser itself; only the start of the message is compared, because
  // the rest is the parser's own wording.
  const ExplicitPoseDocumentError malformed = decodeFailure("{\"schema\": ");
  EXPECT_EQ(malformed.kind(), Kind::invalidJSON);
  EXPECT_EQ(malformed.description().rfind("Invalid pose JSON: Parse error", 0), 0u)
      << malformed.description();
}

TEST(ExplicitPoseDocumentTest, CodeBuiltDocumentsFailOnNonFiniteDegrees) {
  // Built in code, bypassing decode, so an infinite z angle reaches validate and toJson; both
  // reject it with ModelPoseContractError, not the document error type.
  ExplicitPoseDocument built{
      std::string(ExplicitPoseDocument::kSchema),
      1,
      std::nullopt,
      {{"command-line", std::nullopt, {{ModelPartSelector::parse("Arm"), {{}, {}, INFINITY}}}}}};
  EXPECT_THROW(built.validate(std::nullopt), ModelPoseContractError);
  EXPECT_THROW(toJson(built), ModelPoseContractError);
}

TEST(ExplicitPoseDocumentTest, WritesSnakeCaseKeysAndReadsBack) {
  const ExplicitPoseDocument built{
      std::string(ExplicitPoseDocument::kSchema),
      1,
      kHash,
      {{"open", "Lid open", {{ModelPartSelector::parse("path:fbx:1/fbx:2"), {90, {}, -45.5}}}},
       {"base", std::nullopt, {}}}};
  // The canonical writer sorts keys, indents by two spaces, ends with a newline, leaves out unset
  // optionals such as the second pose's label and the y axis, prints 90 without a fraction and
  // escapes the slash in the path selector.
  const std::string text = json::writeCanonicalJson(toJson(built));
  EXPECT_EQ(text,
            "{\n"
            "  \"model_sha256\": \"" +
                kHash +
                "\",\n"
                "  \"poses\": [\n"
                "    {\n"
                "      \"id\": \"open\",\n"
                "      \"label\": \"Lid open\",\n"
                "      \"rotations\": [\n"
                "        {\n"
                "          \"local_degrees\": {\n"
                "            \"x\": 90,\n"
                "            \"z\": -45.5\n"
                "          },\n"
                "          \"selector\": \"path:fbx:1\\/fbx:2\"\n"
                "        }\n"
                "      ]\n"
                "    },\n"
                "    {\n"
                "      \"id\": \"base\",\n"
                "      \"rotations\": []\n"
                "    }\n"
                "  ],\n"
                "  \"schema\": \"org.orvanel.orvanel-render.poses\",\n"
                "  \"version\": 1\n"
                "}\n");
  // Decoding the written text gives back an equal document, so these values survive a write and
  // read unchanged.
  EXPECT_EQ(ExplicitPoseDocument::decode(text), built);
}

}  // namespace
}  // namespace orvanel
