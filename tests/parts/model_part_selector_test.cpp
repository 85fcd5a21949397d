/*
 * Tests how part selector text is parsed into name, id or path selectors and the canonical string
 * each produces. It checks the error kind and shown text for bad input, structural equality and
 * hashing, and the JSON form, which is a single canonical string. Each accepted case also parses
 * its canonical string again and expects an equal selector, so parse and canonicalString must stay
 * inverse to each other.
 */
#include "parts/model_part_selector.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "parts/model_pose_contract_error.h"
#include "platform/json/json_error.h"

namespace orvanel {
namespace {

using Kind = ModelPoseContractError::Kind;

// Returns the thrown error; if parsing succeeds, it records a failure and returns an unrelated
// noRotationAxes error.
ModelPoseContractError parseFailure(std::string_view text) {
  try {
    ModelPartSelector::parse(text);
  } catch (const ModelPoseContractError& error) {
    return error;
  }
  ADD_FAILURE() << "parsed: '" << text << "'";
  return ModelPoseContractError::noRotationAxes();
}

TEST(ModelPartSelectorTest, ParsesToTheCanonicalForm) {
  struct Case {
    std::string text;
    ModelPartSelector::Kind kind;
    std::string canonical;
  };
  // Only the lowercase prefixes name:, id: and path: at the very start are recognised. Anything
  // else, including Name:, ID: or a leading space, becomes a bare name kept verbatim with name:
  // added. Numbers in IDs lose leading zeros; fbx accepts values up to the unsigned 64-bit maximum
  // and gltf up to the signed 64-bit maximum.
  const Case cases[] = {
      {"Arm", ModelPartSelector::Kind::name, "name:Arm"},
      {"name:Arm", ModelPartSelector::Kind::name, "name:Arm"},
      {"name: Arm ", ModelPartSelector::Kind::name, "name: Arm "},
      {"Name:Arm", ModelPartSelector::Kind::name, "name:Name:Arm"},
      {"ID:fbx:1", ModelPartSelector::Kind::name, "name:ID:fbx:1"},
      {" name:Arm", ModelPartSelector::Kind::name, "name: name:Arm"},
      {"name:id:fbx:1", ModelPartSelector::Kind::name, "name:id:fbx:1"},
      {"id:fbx:007", ModelPartSelector::Kind::id, "id:fbx:7"},
      {"id:fbx:0000", ModelPartSelector::Kind::id, "id:fbx:0"},
      {"id:gltf:12", ModelPartSelector::Kind::id, "id:gltf:12"},
      {"id:fbx:18446744073709551615", ModelPartSelector::Kind::id, "id:fbx:18446744073709551615"},
      {"id:gltf:9223372036854775807", ModelPartSelector::Kind::id, "id:gltf:9223372036854775807"},
      {"id:fbx:000018446744073709551615", ModelPartSelector::Kind::id,
       "id:fbx:18446744073709551615"},
      {"path:fbx:01/gltf:2", ModelPartSelector::Kind::path, "path:fbx:1/gltf:2"},
      {"path:fbx:5", ModelPartSelector::Kind::path, "path:fbx:5"},
  };
  for (const Case& c : cases) {
    const ModelPartSelector selector = ModelPartSelector::parse(c.text);
    EXPECT_EQ(selector.kind(), c.kind) << c.text;
    EXPECT_EQ(selector.canonicalString(), c.canonical) << c.text;
    // The canonical string parses back to the same selector.
    EXPECT_EQ(ModelPartSelector::parse(c.canonical), selector) << c.text;
  }
}

TEST(ModelPartSelectorTest, RefusesBadTextWithTheRightError) {
  struct Case {
    std::string text;
    Kind kind;
    std::string shown;
  };
  // Empty or all-whitespace names are refused with the whole input shown, including ideographic
  // space and the Unicode separators. ID errors show only the text after id:. IDs need lowercase
  // fbx or gltf, a single colon and plain digits within the limit. Path shape errors show the
  // whole input and are found before any component is read, while a well-shaped path with a bad
  // component shows only that component.
  const Case cases[] = {
      {"name:", Kind::invalidSelector, "name:"},
      {"name:  \t", Kind::invalidSelector, "name:  \t"},
      {"", Kind::invalidSelector, ""},
      {"   ", Kind::invalidSelector, "   "},
      {"\xE3\x80\x80\n", Kind::invalidSelector, "\xE3\x80\x80\n"},
      {"name:\u2028", Kind::invalidSelector, "name:\u2028"},
      {"\u2029\u2028", Kind::invalidSelector, "\u2029\u2028"},
      {"id:", Kind::invalidSourceID, ""},
      {"id:fbx:", Kind::invalidSourceID, "fbx:"},
      {"id:FBX:1", Kind::invalidSourceID, "FBX:1"},
      {"id:fbx:1:2", Kind::invalidSourceID, "fbx:1:2"},
      {"id:fbx::1", Kind::invalidSourceID, "fbx::1"},
      {"id:fbx:+1", Kind::invalidSourceID, "fbx:+1"},
      {"id:fbx:-1", Kind::invalidSourceID, "fbx:-1"},
      {"id:fbx:1.5", Kind::invalidSourceID, "fbx:1.5"},
      {"id:usd:1", Kind::invalidSourceID, "usd:1"},
      {"id:fbx: 1", Kind::invalidSourceID, "fbx: 1"},
      {"id:fbx:18446744073709551616", Kind::invalidSourceID, "fbx:18446744073709551616"},
      {"id:gltf:9223372036854775808", Kind::invalidSourceID, "gltf:9223372036854775808"},
      {"path:", Kind::invalidSelector, "path:"},
      {"path:fbx:1/", Kind::invalidSelector, "path:fbx:1/"},
      {"path:/fbx:1", Kind::invalidSelector, "path:/fbx:1"},
      {"path:fbx:1//fbx:2", Kind::invalidSelector, "path:fbx:1//fbx:2"},
      {"path:fbx:1/bad", Kind::invalidSourceID, "bad"},
      {"path:bad/fbx:1/", Kind::invalidSelector, "path:bad/fbx:1/"},
  };
  for (const Case& c : cases) {
    const ModelPoseContractError error = parseFailure(c.text);
    EXPECT_EQ(error.kind(), c.kind) << c.text;
    EXPECT_EQ(error.text(), c.shown) << c.text;
  }
  EXPECT_EQ(parseFailure("name:").description(),
            "Invalid part selector 'name:'. Use name:<name>, id:<source-id>, "
            "path:<source-id/...>, or an unambiguous bare name.");
  EXPECT_EQ(parseFailure("id:usd:1").description(),
            "Invalid source node ID 'usd:1'. Use fbx:<number> or gltf:<number>.");
}

TEST(ModelPartSelectorTest, EqualityIsStructural) {
  const auto parse = ModelPartSelector::parse;
  // Equality uses parsed values, so 07 equals 7, but an id and a path naming the same node are not
  // equal.
  EXPECT_EQ(parse("id:fbx:07"), parse("id:fbx:7"));
  EXPECT_NE(parse("id:fbx:7"), parse("path:fbx:7"));
  EXPECT_EQ(parse("Arm"), parse("name:Arm"));
  // Names are case-sensitive.
  EXPECT_NE(parse("Arm"), parse("arm"));
  EXPECT_NE(parse("path:fbx:1/fbx:2"), parse("path:fbx:2/fbx:1"));
  // Names compare as Unicode text: canonically equivalent names are the same selector.
  const ModelPartSelector composed = parse("Caf\xC3\xA9");
  const ModelPartSelector decomposed = parse("Cafe\xCC\x81");
  EXPECT_EQ(composed, decomposed);
  EXPECT_EQ(composed.hash(), decomposed.hash());
  EXPECT_EQ(parse("id:fbx:007").hash(), parse("id:fbx:7").hash());
}

TEST(ModelPartSelectorTest, JsonIsTheCanonicalString) {
  EXPECT_EQ(toJson(ModelPartSelector::parse("Arm")), "name:Arm");
  // The second argument names the value in errors; leading zeros are normalised as in parse.
  EXPECT_EQ(modelPartSelectorFromJson("id:fbx:01", "s"), ModelPartSelector::parse("id:fbx:1"));
  try {
    // Contract errors from parsing are rethrown as JsonError of kind invalidValue, with the
    // selector message after the value name.
    modelPartSelectorFromJson("path:", "poses[0].rotations[0].selector");
    FAIL();
  } catch (const json::JsonError& error) {
    EXPECT_EQ(error.kind(), json::JsonError::Kind::invalidValue);
    EXPECT_EQ(error.description(),
              "The value of \"poses[0].rotations[0].selector\" is invalid: Invalid part selector "
              "'path:'. Use name:<name>, id:<source-id>, path:<source-id/...>, or an unambiguous "
              "bare name.");
  }
  // A non-string value is refused.
  EXPECT_THROW(modelPartSelectorFromJson(7, "s"), json::JsonError);
}

}  // namespace
}  // namespace orvanel
