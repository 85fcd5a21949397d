/*
 * Tests PartPresentationState: its angle normalisation, decoding with defaults, sorting and type
 * checks, and an encode/decode round trip. It also tests ModelPartDescriptor pre-order flattening,
 * the geometry lookup through descendants, and descriptor JSON.
 */
#include "parts/part_presentation_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "parts/model_part_descriptor.h"
#include "platform/json/json_error.h"

namespace orvanel {
namespace {

// Builds a one-component path whose name equals its ID.
ModelNodePath single(const std::string& id) {
  return ModelNodePath({ModelNodePath::Component(ModelNodeSourceID(id), id)});
}

TEST(PartPresentationStateTest, AngleRule) {
  struct Case {
    float in, out;
  };
  // Angles wrap by 360 into -180..180, and exactly ±180 keep their sign: 540 gives 180, -540 gives
  // -180, 725 gives 5. A zero result must be +0, never -0, for example for -360.
  const Case cases[] = {{190, -170},  {-190, 170}, {180, 180}, {-180, -180}, {540, 180},
                        {-540, -180}, {360, 0},    {-360, 0},  {725, 5},     {0, 0}};
  for (const auto& c : cases) {
    float result = PartPresentationState::normalizedAngleDegrees(c.in);
    EXPECT_EQ(result, c.out) << c.in;
    EXPECT_FALSE(std::signbit(result) && result == 0) << c.in;
  }
  // Non-finite input gives 0 rather than propagating.
  EXPECT_EQ(PartPresentationState::normalizedAngleDegrees(std::numeric_limits<float>::quiet_NaN()),
            0);
  EXPECT_EQ(PartPresentationState::normalizedAngleDegrees(-std::numeric_limits<float>::infinity()),
            0);
}

TEST(PartPresentationStateTest, DecodingDefaultsAndRules) {
  // An empty object decodes to the default state.
  EXPECT_EQ(partPresentationStateFromJson(nlohmann::json::object()),
            PartPresentationState::defaultState());

  // On decode, hidden paths are sorted and deduplicated (p2, p1, p2 become p1, p2), the null bool
  // counts as absent, and the angle is normalised from 190 to -170.
  nlohmann::json json = {
      {"hiddenPartPaths", {toJson(single("p2")), toJson(single("p1")), toJson(single("p2"))}},
      {"showsDiagnosticColors", nullptr},
      {"articulationAngleDegrees", 190}};
  auto state = partPresentationStateFromJson(json);
  EXPECT_EQ(state.hiddenPartPaths, (std::vector<ModelNodePath>{single("p1"), single("p2")}));
  EXPECT_FALSE(state.showsDiagnosticColors);
  EXPECT_EQ(state.articulationAngleDegrees, -170);

  // Values of the wrong JSON type are refused rather than converted.
  EXPECT_THROW(partPresentationStateFromJson({{"articulationAngleDegrees", "5"}}), json::JsonError);
  EXPECT_THROW(partPresentationStateFromJson({{"showsDiagnosticColors", 1}}), json::JsonError);
}

TEST(PartPresentationStateTest, EncodesDefaultWithoutAbsentValuesAndRoundTrips) {
  // Absent optional paths are omitted, while the list, the bool and the angle are written even at
  // their defaults.
  EXPECT_EQ(toJson(PartPresentationState::defaultState()),
            nlohmann::json::parse(
                R"({"hiddenPartPaths": [], "showsDiagnosticColors": false,
                          "articulationAngleDegrees": 0})"));

  // Every field is set, so the round trip covers each optional key.
  PartPresentationState full;
  full.selectedPartPath = single("a");
  full.hiddenPartPaths = {single("b")};
  full.isolatedPartPath = single("c");
  full.showsDiagnosticColors = true;
  full.articulationFingerprint = "abc";
  full.articulationAngleDegrees = -12.5f;
  EXPECT_EQ(partPresentationStateFromJson(toJson(full)), full);
}

ModelPartDescriptor part(const std::string& id, bool geometry,
                         std::vector<ModelPartDescriptor> children = {}) {
  ModelPartDescriptor d;
  d.sourceID = ModelNodeSourceID(id);
  d.path = single(id);
  d.name = id;
  d.hasGeometry = geometry;
  d.children = std::move(children);
  return d;
}

TEST(ModelPartDescriptorTest, FlattenedIsPreOrderAndGeometryLooksDown) {
  // A has no geometry of its own; containsGeometry finds it through descendant D. flattened lists
  // the tree in pre-order: A, B, D, C.
  auto tree = part("A", false, {part("B", false, {part("D", true)}), part("C", false)});
  std::vector<std::string> names;
  for (const auto& d : tree.flattened()) {
    names.push_back(d.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "D", "C"}));
  EXPECT_TRUE(tree.containsGeometry());
  EXPECT_FALSE(part("C", false).containsGeometry());
  EXPECT_EQ(part("X", true).flattened().size(), 1u);

  nlohmann::json json = toJson(tree);
  EXPECT_EQ(modelPartDescriptorFromJson(json), tree);
  // The children key is required when reading a descriptor.
  json.erase("children");
  EXPECT_THROW(modelPartDescriptorFromJson(json), json::JsonError);
}

}  // namespace
}  // namespace orvanel
