/*
 * Checks that productVersionDescription gives the built-in version line, and that it throws a
 * CLIError with a fixed description when the short version, the build number or both are empty.
 */
#include "cli/product_version_description.h"

#include <gtest/gtest.h>

#include "cli/cli_error.h"

namespace orvanel {
namespace {

TEST(ProductVersionDescriptionTest, BuildValuesGiveTheVersionLine) {
  EXPECT_EQ(productVersionDescription(), "orvanel-render 1.2 (10)");
}

TEST(ProductVersionDescriptionTest, AnEmptyValueIsMissingMetadata) {
  // Each pair blanks one or both values, so reaching ADD_FAILURE means that pair was wrongly
  // accepted.
  for (const auto& [shortVersion, buildNumber] :
       {std::pair{"", "10"}, std::pair{"1.2", ""}, std::pair{"", ""}}) {
    try {
      productVersionDescription(shortVersion, buildNumber);
      ADD_FAILURE() << "no error for '" << shortVersion << "', '" << buildNumber << "'";
    } catch (const CLIError& error) {
      EXPECT_EQ(error.description(), "Embedded product version metadata is missing.");
    }
  }
}

}  // namespace
}  // namespace orvanel
