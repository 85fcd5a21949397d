#pragma once

#include <string>
#include <string_view>

namespace orvanel {

/// The version line "orvanel-render <short version> (<build number>)" from the values built into
/// the executable. Throws `CLIError` "Embedded product version metadata is missing." when either
/// value is empty.
std::string productVersionDescription();

/// The same line from explicit values; the build's own values go through the overload above.
std::string productVersionDescription(std::string_view shortVersion, std::string_view buildNumber);

}  // namespace orvanel
