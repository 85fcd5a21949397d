/*
 * Tests the parts inventory document, both writing and reading. It builds a document in memory and
 * checks its exact canonical JSON bytes, and checks that an empty inventory still writes every
 * top-level key. It reads checked-in inventory files back to identical bytes, and checks which
 * keys the reader treats as absent and which values it refuses. Writer canonicalJSONData and
 * reader listedModelPartsDocumentFromJson are exercised together, so any change to key order,
 * number formatting, escaping or the trailing newline shows up here.
 */
#include "parts/listed_model_parts_document.h"

#include <fstream>
#include <iterator>
#include <limits>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "parts/listed_local_transform.h"
#include "parts/rigid_local_transform_analyzer.h"
#include "platform/json/json_error.h"

namespace orvanel {
namespace {

// Turns raw source-ID strings into a path selector, keeping their order root first; each string is
// moved into a ModelNodeSourceID.
ModelPartSelector pathSelector(std::vector<std::string> ids) {
  std::vector<ModelNodeSourceID> sourceIDs;
  for (std::string& id : ids)
    sourceIDs.emplace_back(std::move(id));
  return ModelPartSelector::path(std::move(sourceIDs));
}

TEST(ListedModelPartsDocument, CanonicalBytes) {
  ListedModelPartsDocument document;
  document.modelSHA256 = std::string(64, 'a');
  document.format = ModelFormat::fbx;
  const glm::mat4 moved = glm::translate(glm::mat4(1.0f), glm::vec3(0.1f, 2.0f, -3.0f));
  // A pure translation decomposes to identity rotation and unit scale, so every key of
  // local_transform is written for this part.
  document.parts.push_back(ListedModelPart{
      .originalName = "Lid",
      .sourceID = "fbx:1",
      .selector = pathSelector({"fbx:1"}),
      .parent = std::nullopt,
      .hasGeometry = true,
      .hasChildren = true,
      .localTransform = listedLocalTransform(moved, RigidLocalTransformAnalyzer::decompose(moved)),
      .isRotatable = true,
      .rotationBlockReason = std::nullopt,
  });
  // A NaN in the translation column makes the matrix unusable; the expected bytes show such a
  // transform written as a null column_major_matrix with rotation, scale and translation left out.
  glm::mat4 broken(1.0f);
  broken[3].x = std::numeric_limits<float>::quiet_NaN();
  document.parts.push_back(ListedModelPart{
      .originalName = "Hinge",
      .sourceID = "fbx:2",
      .selector = pathSelector({"fbx:1", "fbx:2"}),
      .parent = pathSelector({"fbx:1"}),
      .hasGeometry = false,
      .hasChildren = false,
      .localTransform =
          listedLocalTransform(broken, RigidLocalTransformAnalyzer::decompose(broken)),
      .isRotatable = false,
      .rotationBlockReason = "unsafe-local-transform:path:fbx:1/fbx:2",
  });
  // Keys are sorted at every level with a two-space indent. The float 0.1f appears as its widened
  // double 0.10000000149011612, slashes are escaped as \/, optional keys that are absent are
  // omitted, and the text ends with one newline.
  const std::string expected = R"({
  "format": "fbx",
  "model_sha256": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
  "parts": [
    {
      "has_children": true,
      "has_geometry": true,
      "local_transform": {
        "column_major_matrix": [
          1,
          0,
          0,
          0,
          0,
          1,
          0,
          0,
          0,
          0,
          1,
          0,
          0.10000000149011612,
          2,
          -3,
          1
        ],
        "rotation": {
          "w": 1,
          "x": 0,
          "y": 0,
          "z": 0
        },
        "scale": {
          "x": 1,
          "y": 1,
          "z": 1
        },
        "translation": {
          "x": 0.10000000149011612,
          "y": 2,
          "z": -3
        }
      },
      "original_name": "Lid",
      "rotatable": true,
      "selector": "path:fbx:1",
      "source_id": "fbx:1"
    },
    {
      "has_children": false,
      "has_geometry": false,
      "local_transform": {
        "column_major_matrix": null
      },
      "original_name": "Hinge",
      "parent": "path:fbx:1",
      "rotatable": false,
      "rotation_block_reason": "unsafe-local-transform:path:fbx:1\/fbx:2",
      "selector": "path:fbx:1\/fbx:2",
      "source_id": "fbx:2"
    }
  ],
  "schema": "org.orvanel.orvanel-render.parts",
  "version": 1
}
)";
  EXPECT_EQ(document.canonicalJSONData(), expected);
}

TEST(ListedModelPartsDocument, EmptyInventoryKeepsEveryDocumentKey) {
  ListedModelPartsDocument document;
  document.modelSHA256 = std::string(64, '0');
  document.format = ModelFormat::glb;
  // Even with no parts, the parts key is written as an empty array, and schema and version take
  // their default values.
  const std::string bytes = document.canonicalJSONData();
  for (const char* key : {"\"format\": \"glb\"", "\"model_sha256\"", "\"parts\": []", "\"schema\"",
                          "\"version\": 1"}) {
    EXPECT_NE(bytes.find(key), std::string::npos) << key << "\n" << bytes;
  }
  // The output ends with exactly one newline: the last byte is a newline and the one before it is
  // not.
  EXPECT_EQ(bytes.back(), '\n');
  EXPECT_NE(bytes[bytes.size() - 2], '\n');
}

TEST(ListedModelPartsDocument, GoldenInventoriesReadBackToTheSameBytes) {
  for (const char* name :
       {"hinged-box.parts.json", "hinged-box.fbx.parts.json", "hinged-box-camera.fbx.parts.json",
        "hinged-box-animated.fbx.parts.json"}) {
    SCOPED_TRACE(name);
    // Binary mode keeps line endings byte for byte; a file that fails to open yields empty bytes,
    // which the next assertion catches.
    std::ifstream in(std::string(ORVANEL_FIXTURES_DIR "/parts/") + name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(bytes.empty());
    // Parsing then re-serialising must reproduce each file exactly, so the stored files must
    // already be in canonical form.
    EXPECT_EQ(listedModelPartsDocumentFromJson(nlohmann::json::parse(bytes)).canonicalJSONData(),
              bytes);
  }
}

TEST(ListedModelPartsDocument, ReadingTakesOptionalKeysAsAbsentAndRefusesBadValues) {
  // Null parent and rotation_block_reason are read as absent, and unknown keys, here inside
  // local_transform and at document level, are ignored.
  const nlohmann::json part = {
      {"original_name", "Lid"},
      {"source_id", "fbx:2"},
      {"selector", "path:fbx:1/fbx:02"},
      {"parent", nullptr},
      {"rotation_block_reason", nullptr},
      {"has_geometry", true},
      {"has_children", false},
      {"local_transform", {{"column_major_matrix", nullptr}, {"unknown", 1}}},
      {"rotatable", true},
  };
  // Schema, version and model_sha256 are taken as given, even an empty hash and a version other
  // than 1.
  const nlohmann::json document = {{"schema", "any"}, {"version", 7},    {"model_sha256", ""},
                                   {"format", "fbx"}, {"parts", {part}}, {"extra", true}};
  const ListedModelPartsDocument read = listedModelPartsDocumentFromJson(document);
  EXPECT_EQ(read.schema, "any");
  EXPECT_EQ(read.version, 7);
  ASSERT_EQ(read.parts.size(), 1u);
  // The selector is normalised on read: the leading zero of fbx:02 is dropped.
  EXPECT_EQ(read.parts[0].selector.canonicalString(), "path:fbx:1/fbx:2");
  EXPECT_FALSE(read.parts[0].parent);
  EXPECT_FALSE(read.parts[0].rotationBlockReason);
  EXPECT_FALSE(read.parts[0].localTransform.columnMajorMatrix);
  EXPECT_FALSE(read.parts[0].localTransform.rotation);

  struct Case {
    const char* pointer;  // the value replaced
    nlohmann::json value;
  };
  // Each case swaps one value of the valid document through a JSON pointer: an unknown format, a
  // fractional version, an empty path component, an invalid parent ID, a null bool, a three-number
  // matrix and a rotation without w. Every one must throw JsonError.
  const Case refused[] = {
      {"/format", "obj2"},
      {"/version", 1.5},
      {"/parts/0/selector", "path:fbx:1//fbx:2"},
      {"/parts/0/parent", "id:usd:1"},
      {"/parts/0/has_children", nullptr},
      {"/parts/0/local_transform/column_major_matrix", {1, 0, 0}},
      {"/parts/0/local_transform/rotation", {{"x", 0}, {"y", 0}, {"z", 0}}},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.pointer);
    // A fresh copy per case, so each check changes only one value.
    nlohmann::json changed = document;
    changed[nlohmann::json::json_pointer(c.pointer)] = c.value;
    EXPECT_THROW(listedModelPartsDocumentFromJson(changed), json::JsonError);
  }
}

}  // namespace
}  // namespace orvanel
