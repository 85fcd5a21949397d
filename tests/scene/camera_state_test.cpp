/*
 * Tests the JSON form of CodableVector3, CameraState and CameraFitViewpoint. Vectors and states
 * are read from parsed JSON, where every key is required and a missing one is named in the error.
 * They are written back through the canonical writer, which is expected to sort keys
 * alphabetically, indent by two spaces and end with a newline. Reading that output gives the state
 * back unchanged. Viewpoints map to lowercase raw names and to unit world directions.
 */
#include "types/camera_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/json/canonical_json_writer.h"
#include "platform/json/json_error.h"
#include "platform/json/json_parser.h"
#include "scene/camera_fit_viewpoint.h"

namespace orvanel {
namespace {

nlohmann::json parse(std::string_view text) {
  return json::parseJson(text, 1 << 16);
}

TEST(CodableVector3Test, ReadsXYZAndIgnoresOtherKeys) {
  // A key other than x, y and z is ignored.
  EXPECT_EQ(codableVector3FromJson(parse(R"({"x": 1, "y": 2, "z": 3, "w": 4})")),
            (CodableVector3{1, 2, 3}));
  try {
    // The optional second argument names the enclosing object in the error message.
    codableVector3FromJson(parse(R"({"x": 1, "y": 2})"), "position");
    FAIL() << "a vector without z was read";
  } catch (const json::JsonError& error) {
    EXPECT_EQ(error.kind(), json::JsonError::Kind::missingKey);
    EXPECT_EQ(error.description(), "Missing required key \"z\" in \"position\".");
  }
  // A string is refused even when it holds a number.
  EXPECT_THROW(codableVector3FromJson(parse(R"({"x": "1", "y": 2, "z": 3})")), json::JsonError);
  // 1e39 lies beyond the largest float, about 3.4e38, so it is refused instead of being stored.
  EXPECT_THROW(codableVector3FromJson(parse(R"({"x": 1e39, "y": 2, "z": 3})")), json::JsonError);
}

TEST(CodableVector3Test, FloatComponentsRoundTripInTheirShortestText) {
  const CodableVector3 vector = codableVector3FromJson(parse(R"({"x": 0.1, "y": -0.0, "z": 2.5})"));
  // 0.1 is stored as the nearest float and written as the shortest text that reads back to it,
  // "0.1"; −0.0 keeps its sign and is written as "-0".
  EXPECT_EQ(vector.x, 0.1f);
  EXPECT_EQ(json::writeCanonicalJson(toJson(vector)),
            "{\n  \"x\": 0.1,\n  \"y\": -0,\n  \"z\": 2.5\n}\n");
}

TEST(CodableVector3Test, EqualityIsFloatEquality) {
  // Components compare as floats: 0 equals −0, and a vector holding NaN is unequal even to an
  // identical one.
  EXPECT_EQ((CodableVector3{0, 1, 2}), (CodableVector3{-0.0f, 1, 2}));
  EXPECT_NE((CodableVector3{NAN, 1, 2}), (CodableVector3{NAN, 1, 2}));
}

TEST(CameraStateTest, ReadsTheDocumentedFormAndRoundTrips) {
  const CameraState state = cameraStateFromJson(parse(
      R"({"position": {"x": 2, "y": 1.5, "z": 4}, "eulerAngles": {"x": -0.3, "y": 0.45, "z": 0},
          "target": {"x": 0, "y": 0.5, "z": 0}, "fieldOfView": 40})"));
  EXPECT_EQ(state.position, (CodableVector3{2, 1.5f, 4}));
  EXPECT_EQ(state.eulerAngles, (CodableVector3{-0.3f, 0.45f, 0}));
  EXPECT_EQ(state.fieldOfView, 40.0);
  EXPECT_EQ(cameraStateFromJson(parse(json::writeCanonicalJson(toJson(state)))), state);
  // Keys come out in alphabetical order, whatever order the input had.
  EXPECT_EQ(json::writeCanonicalJson(toJson(state)),
            "{\n"
            "  \"eulerAngles\": {\n    \"x\": -0.3,\n    \"y\": 0.45,\n    \"z\": 0\n  },\n"
            "  \"fieldOfView\": 40,\n"
            "  \"position\": {\n    \"x\": 2,\n    \"y\": 1.5,\n    \"z\": 4\n  },\n"
            "  \"target\": {\n    \"x\": 0,\n    \"y\": 0.5,\n    \"z\": 0\n  }\n"
            "}\n");
}

TEST(CameraStateTest, EveryKeyIsRequiredButNoRangeIsChecked) {
  const char* vector = R"({"x": 0, "y": 0, "z": 0})";
  const std::string withoutFieldOfView = std::string("{\"position\": ") + vector +
                                         ", \"eulerAngles\": " + vector +
                                         ", \"target\": " + vector + "}";
  EXPECT_THROW(cameraStateFromJson(parse(withoutFieldOfView)), json::JsonError);
  const std::string zeroFieldOfView =
      withoutFieldOfView.substr(0, withoutFieldOfView.size() - 1) + ", \"fieldOfView\": 0}";
  EXPECT_EQ(cameraStateFromJson(parse(zeroFieldOfView)).fieldOfView, 0.0);
  try {
    // eulerAngles, target and fieldOfView are missing here too, yet the reported error is
    // position's missing z.
    cameraStateFromJson(parse(R"({"position": {"x": 0, "y": 0}})"));
    FAIL();
  } catch (const json::JsonError& error) {
    EXPECT_EQ(error.description(), "Missing required key \"z\" in \"position\".");
  }
}

TEST(CameraFitViewpointTest, RawValuesAndWorldDirections) {
  struct Case {
    CameraFitViewpoint viewpoint;
    const char* raw;
    glm::vec3 direction;
  };
  const Case cases[] = {
      {CameraFitViewpoint::front, "front", {0, 0, 1}},
      {CameraFitViewpoint::back, "back", {0, 0, -1}},
      {CameraFitViewpoint::left, "left", {-1, 0, 0}},
      {CameraFitViewpoint::right, "right", {1, 0, 0}},
      {CameraFitViewpoint::top, "top", {0, 1, 0}},
      {CameraFitViewpoint::bottom, "bottom", {0, -1, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rawValue(c.viewpoint), c.raw);
    EXPECT_EQ(cameraFitViewpointFromRawValue(c.raw), c.viewpoint);
    // Each direction is the unit axis on the viewpoint's side of the centre, matching the fitted
    // positions in the camera fit tests.
    EXPECT_EQ(worldDirection(c.viewpoint), c.direction) << c.raw;
  }
  // Raw values match only in lowercase, so "Front" is not read.
  EXPECT_EQ(cameraFitViewpointFromRawValue("Front"), std::nullopt);
}

}  // namespace
}  // namespace orvanel
