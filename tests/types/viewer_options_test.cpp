/*
 * Tests reading and writing viewer options as JSON. Absent or null keys take their defaults, wrong
 * types and unknown surface modes throw, and writing emits every key.
 */
#include "types/viewer_options.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/json/json_error.h"

namespace orvanel {
namespace {

TEST(ViewerOptionsTest, AbsentOrNullKeysTakeTheirDefaults) {
  const ViewerOptions defaults = viewerOptionsFromJson(nlohmann::json::object());
  // The defaults are textured surfaces with only the selection frame shown.
  EXPECT_EQ(defaults, (ViewerOptions{SurfaceMode::textured, false, false, true, false}));
  // A null value counts as an absent key rather than as a type error.
  EXPECT_EQ(viewerOptionsFromJson({{"surfaceMode", nullptr}, {"showsPivot", nullptr}}), defaults);

  ViewerOptions frameOff = defaults;
  frameOff.showsSelectionFrame = false;
  EXPECT_EQ(viewerOptionsFromJson({{"showsSelectionFrame", false}, {"unknown", 3}}), frameOff);
}

TEST(ViewerOptionsTest, WrongTypesAndUnknownModesFail) {
  // Booleans are not taken from strings or numbers, surface modes match only exact lower-case
  // spellings, and a top-level array fails.
  const nlohmann::json inputs[] = {
      {{"surfaceMode", "Mesh"}}, {{"surfaceMode", "wire"}}, {{"surfaceMode", 1}},
      {{"showsPivot", "true"}},  {{"showsRigging", 1}},     {{"showsWorldAxes", 0}},
      nlohmann::json::array(),
  };
  for (const nlohmann::json& input : inputs) {
    EXPECT_THROW(viewerOptionsFromJson(input), json::JsonError) << input.dump();
  }
}

TEST(ViewerOptionsTest, EncodingWritesEveryKeyAndRoundTrips) {
  for (const SurfaceMode mode : kAllSurfaceModes) {
    const ViewerOptions options{mode, true, false, false, true};
    const nlohmann::json encoded = toJson(options);
    // Every key is written, even those equal to their defaults.
    EXPECT_EQ(encoded.size(), 5u);
    EXPECT_EQ(encoded["surfaceMode"], std::string(rawValue(mode)));
    EXPECT_EQ(viewerOptionsFromJson(encoded), options);
  }
  EXPECT_EQ(toJson(ViewerOptions{})["showsSelectionFrame"], true);
}

TEST(ViewerOptionsTest, SurfaceModeSpellings) {
  EXPECT_EQ(surfaceModeFromRawValue("untextured"), SurfaceMode::untextured);
  EXPECT_EQ(surfaceModeFromRawValue("transparent"), SurfaceMode::transparent);
  EXPECT_EQ(surfaceModeFromRawValue("Textured"), std::nullopt);
  // Spellings are not trimmed, so a trailing space makes the mode unknown.
  EXPECT_EQ(surfaceModeFromRawValue("mesh "), std::nullopt);
}

}  // namespace
}  // namespace orvanel
