/*
 * Tests ModelNodePath ordering, equality, hashing, prefix checks and JSON reading and writing. A
 * path is a list of components, each a source ID plus an original name. Comparison goes component
 * by component, compares text as text, and treats canonically equivalent Unicode names as equal.
 */
#include "parts/model_node_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "platform/json/json_error.h"

namespace orvanel {
namespace {

ModelNodePath::Component component(const std::string& id, const std::string& name) {
  return ModelNodePath::Component(ModelNodeSourceID(id), name);
}

// Builds a path from components listed root first.
ModelNodePath path(std::initializer_list<ModelNodePath::Component> components) {
  return ModelNodePath(std::vector<ModelNodePath::Component>(components));
}

TEST(ModelNodePathTest, OrdersLexicographicallyWithPrefixesFirst) {
  auto a = path({component("fbx:1", "A")});
  auto ab = path({component("fbx:1", "A"), component("fbx:5", "B")});
  auto longFirstSmaller = path({component("fbx:1", "Z"), component("fbx:9", "Q")});
  auto shortLater = path({component("fbx:2", "A")});

  // The empty root sorts before a one-component path, and a path sorts before its own extensions.
  EXPECT_LT(ModelNodePath::root(), a);
  EXPECT_LT(a, ab);
  EXPECT_LT(longFirstSmaller, shortLater);  // first differing component decides
  EXPECT_FALSE(a < a);
}

TEST(ModelNodePathTest, SourceIdentifiersAndNamesOrderAsText) {
  struct Case {
    ModelNodePath::Component smaller, larger;
  };
  // IDs compare as strings, not numbers: fbx:10 sorts before fbx:9 because '1' is less than '9'.
  const Case cases[] = {
      {component("fbx:10", "x"), component("fbx:9", "x")},
      {component("fbx:9", "x"), component("gltf:1", "x")},
      {component("fbx:1", "Door"), component("fbx:1", "Lid")},
  };
  for (const auto& c : cases) {
    EXPECT_LT(c.smaller, c.larger) << c.smaller.sourceID().rawValue();
    EXPECT_NE(c.smaller, c.larger);
  }
}

TEST(ModelNodePathTest, CanonicallyEquivalentNamesAreEqual) {
  // The precomposed and decomposed forms compare and hash equal, so they collide as map keys,
  // while originalName keeps the bytes as given.
  auto composed = component("fbx:1", "Caf\xC3\xA9");     // é as one scalar
  auto decomposed = component("fbx:1", "Cafe\xCC\x81");  // e + combining acute
  EXPECT_EQ(composed, decomposed);
  EXPECT_EQ(composed.hash(), decomposed.hash());
  EXPECT_EQ(decomposed.originalName(), "Cafe\xCC\x81");  // the text itself is kept
}

TEST(ModelNodePathTest, EqualPathsReplaceEachOtherAsKeys) {
  std::unordered_map<ModelNodePath, int> map;
  map[path({component("fbx:1", "A"), component("fbx:2", "B")})] = 1;
  map[path({component("fbx:1", "A"), component("fbx:2", "B")})] = 2;
  // Component order matters: the reversed path is a separate key, giving two entries.
  map[path({component("fbx:2", "B"), component("fbx:1", "A")})] = 3;
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ((map[path({component("fbx:1", "A"), component("fbx:2", "B")})]), 2);
}

TEST(ModelNodePathTest, PrefixTest) {
  auto a = path({component("fbx:1", "A")});
  auto ab = path({component("fbx:1", "A"), component("fbx:2", "B")});
  EXPECT_TRUE(ModelNodePath::root().isPrefix(ab));
  EXPECT_TRUE(a.isPrefix(ab));
  EXPECT_TRUE(ab.isPrefix(ab));
  EXPECT_FALSE(ab.isPrefix(a));
  // Prefix checks compare names case-sensitively: a does not match A.
  EXPECT_FALSE(path({component("fbx:1", "a")}).isPrefix(ab));
}

TEST(ModelNodePathTest, JsonReadsShapesAndRoundTrips) {
  auto empty = modelNodePathFromJson(nlohmann::json::parse(R"({"components": []})"));
  EXPECT_EQ(empty, ModelNodePath::root());

  // An empty source ID and an empty name are accepted when reading.
  auto blank = modelNodePathFromJson(
      nlohmann::json::parse(R"({"components": [{"sourceID": "", "originalName": ""}]})"));
  ASSERT_EQ(blank.components().size(), 1u);
  EXPECT_EQ(blank.components()[0].sourceID().rawValue(), "");

  auto original = path({component("fbx:1", "A/B"), component("weird", "")});
  EXPECT_EQ(modelNodePathFromJson(toJson(original)), original);

  // Refused inputs: a missing components key, components given as an object, a component without
  // originalName, and a numeric sourceID.
  for (const char* bad :
       {R"({})", R"({"components": {}})", R"({"components": [{"sourceID": "fbx:1"}]})",
        R"({"components": [{"sourceID": 1, "originalName": "A"}]})"}) {
    EXPECT_THROW(modelNodePathFromJson(nlohmann::json::parse(bad)), json::JsonError) << bad;
  }
}

}  // namespace
}  // namespace orvanel
