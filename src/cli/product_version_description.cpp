/*
 * Builds the one version line from the short version and build number built into the executable,
 * or from explicit values.
 */
#include "cli/product_version_description.h"

#include "cli/cli_error.h"
#include "cli/product_version.h"

namespace orvanel {

std::string productVersionDescription() {
  return productVersionDescription(product::kShortVersion, product::kBuildNumber);
}

std::string productVersionDescription(std::string_view shortVersion, std::string_view buildNumber) {
  // Either value empty throws before any text is built; "1.2" and "45" would give "orvanel-render
  // 1.2 (45)".
  if (shortVersion.empty() || buildNumber.empty()) {
    throw CLIError("Embedded product version metadata is missing.");
  }
  std::string line = "orvanel-render ";
  line += shortVersion;
  line += " (";
  line += buildNumber;
  line += ")";
  return line;
}

}  // namespace orvanel
