/*
 * Tests the text and JSON forms of LocalRotationDegrees. Comma-separated axis=degrees text is
 * parsed, and each bad input must yield a specific error kind and shown text, regardless of the
 * process locale. The value's validation, its expansion into fixed x, y, z order and its JSON form
 * are checked too. Bad text fails with ModelPoseContractError, while bad JSON surfaces as
 * json::JsonError carrying the value name given to the reader.
 */
#include "parts/local_rotation_degrees.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "parts/model_pose_contract_error.h"
#include "platform/json/json_error.h"
#include "platform/json/json_parser.h"

namespace orvanel {
namespace {

using Kind = ModelPoseContractError::Kind;
using Degrees = LocalRotationDegrees;

// Returns the error that parseAxisSpec throws; if parsing succeeds, it records a test failure and
// returns a noRotationAxes error so the caller's checks still run.
ModelPoseContractError specFailure(std::string_view spec) {
  try {
    Degrees::parseAxisSpec(spec);
  } catch (const ModelPoseContractError& error) {
    return error;
  }
  ADD_FAILURE() << "parsed: '" << spec << "'";
  return ModelPoseContractError::noRotationAxes();
}

TEST(LocalRotationDegreesTest, ParsesAxisSpecifications) {
  struct Case {
    std::string spec;
    Degrees degrees;
  };
  // Whitespace is allowed around names, equals signs and values, including tab, newline and the
  // Unicode line and paragraph separators. Values accept a sign, an exponent and hex notation
  // (0x10 gives 16), and axes may come in any order.
  const Case cases[] = {
      {"x=90", {90, {}, {}}},
      {" x = 90 , z = -45 ", {90, {}, -45}},
      {"\tz\n=\n+7.5\r", {{}, {}, 7.5}},
      {"y=1e2", {{}, 100, {}}},
      {"y=0x10", {{}, 16, {}}},
      {"z=1,y=2,x=3", {3, 2, 1}},
      {"x=-0", {-0.0, {}, {}}},
      {"x=90\u2028", {90, {}, {}}},
      {"\u2029y\u2028=\u20285", {{}, 5, {}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Degrees::parseAxisSpec(c.spec), c.degrees) << c.spec;
}

TEST(LocalRotationDegreesTest, RefusesBadSpecificationsInRuleOrder) {
  struct Case {
    std::string spec;
    Kind kind;
    std::string shown;
  };
  // Shape errors report the whole spec, a repeated axis reports no text, and a bad angle reports
  // only the trimmed value, as in "y= inf " showing inf. In "x=1,5" the piece 5 has no axis, so it
  // is a shape error rather than a decimal comma.
  const Case cases[] = {
      {"x=90,", Kind::invalidAxisSpec, "x=90,"},
      {",x=90", Kind::invalidAxisSpec, ",x=90"},
      {"", Kind::invalidAxisSpec, ""},
      {"x", Kind::invalidAxisSpec, "x"},
      {"x=", Kind::invalidAxisSpec, "x="},
      {"x=1=2", Kind::invalidAxisSpec, "x=1=2"},
      {"X=5", Kind::invalidAxisSpec, "X=5"},
      {"w=5", Kind::invalidAxisSpec, "w=5"},
      {"=5", Kind::invalidAxisSpec, "=5"},
      // Blank pieces are refused before any piece is interpreted.
      {"x=abc, ", Kind::invalidAxisSpec, "x=abc, "},
      // The repeated axis is found before its value is read.
      {"x=1,x=abc", Kind::duplicateAxis, ""},
      {"x=1,x=", Kind::invalidAxisSpec, "x=1,x="},
      {"x=abc", Kind::invalidAngle, "abc"},
      {"y= inf ", Kind::invalidAngle, "inf"},
      {"x=nan", Kind::invalidAngle, "nan"},
      {"x=1e999", Kind::invalidAngle, "1e999"},
      {"x=1 2", Kind::invalidAngle, "1 2"},
      {"x=1,5", Kind::invalidAxisSpec, "x=1,5"},
  };
  for (const Case& c : cases) {
    const ModelPoseContractError error = specFailure(c.spec);
    EXPECT_EQ(error.kind(), c.kind) << c.spec;
    EXPECT_EQ(error.text(), c.shown) << c.spec;
  }
  // description() wraps the shown text in a fixed message for each error kind.
  EXPECT_EQ(specFailure("x=90,").description(),
            "Invalid axis specification 'x=90,'. Use comma-separated x=<degrees>, y=<degrees>, "
            "and/or z=<degrees>.");
  EXPECT_EQ(specFailure("x=1,x=abc").description(), "Axis 'x' may only be specified once.");
  EXPECT_EQ(specFailure("y= inf ").description(),
            "Invalid angle 'inf' for axis 'y'. Use a finite number of degrees.");
}

TEST(LocalRotationDegreesTest, ParsingIgnoresTheProcessLocale) {
  // A German numeric locale uses a comma as the decimal separator, so a parser that follows the
  // locale would misread 1.5. A second locale name is tried before giving up.
  const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  if (german == nullptr)
    german = std::setlocale(LC_NUMERIC, "de_DE");
  EXPECT_EQ(Degrees::parseAxisSpec("x=1.5").x, 1.5);
  // Where no German locale is installed the check runs in the C locale only.
  std::setlocale(LC_NUMERIC, "C");
}

TEST(LocalRotationDegreesTest, ValidateAndResolvedOrder) {
  try {
    // An empty value fails before any angle is looked at.
    Degrees{}.validate();
    FAIL();
  } catch (const ModelPoseContractError& error) {
    EXPECT_EQ(error.description(),
              "A node rotation must specify at least one local x, y, or z axis.");
  }
  try {
    // Axes are checked in x, y, z order: the infinite y is reported, so the NaN on z is never
    // reached.
    Degrees{1, std::numeric_limits<double>::infinity(), NAN}.validate();
    FAIL();
  } catch (const ModelPoseContractError& error) {
    EXPECT_EQ(error.description(), "The angle for axis 'y' must be finite.");
  }
  // Unset axes become 0 degrees, and the pairs come out in x, y, z order.
  const auto resolved = Degrees{{}, 30, {}}.resolvedInXYZOrder();
  EXPECT_EQ(resolved[0], std::pair(ViewportAxis::x, 0.0));
  EXPECT_EQ(resolved[1], std::pair(ViewportAxis::y, 30.0));
  EXPECT_EQ(resolved[2], std::pair(ViewportAxis::z, 0.0));
}

TEST(LocalRotationDegreesTest, JsonForm) {
  // Null axes count as unset, and unknown keys such as w are ignored.
  EXPECT_EQ(localRotationDegreesFromJson(json::parseJson(R"({"z": 15, "x": null, "w": 1})", 100)),
            (Degrees{{}, {}, 15}));
  try {
    // The optional second argument names the value in the error, with the contract message
    // appended after it.
    localRotationDegreesFromJson(json::parseJson("{}", 100), "poses[0].rotations[0].local_degrees");
    FAIL();
  } catch (const json::JsonError& error) {
    EXPECT_EQ(error.description(),
              "The value of \"poses[0].rotations[0].local_degrees\" is invalid: A node rotation "
              "must specify at least one local x, y, or z axis.");
  }
  // A quoted number is refused rather than converted.
  EXPECT_THROW(localRotationDegreesFromJson(json::parseJson(R"({"x": "90"})", 100)),
               json::JsonError);
  // Only set axes are written, as doubles; writing an empty value throws the contract error
  // instead of producing an empty object.
  EXPECT_EQ(toJson(Degrees{90, {}, -45}), nlohmann::json({{"x", 90.0}, {"z", -45.0}}));
  EXPECT_THROW(toJson(Degrees{}), ModelPoseContractError);
}

}  // namespace
}  // namespace orvanel
