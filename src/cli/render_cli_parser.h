#pragma once

#include <cstddef>
#include <cstdint>
#include <glm/vec3.hpp>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/render_cli_options.h"
#include "render/render_background.h"

namespace orvanel {

/// Turns the process arguments (without the program path) into `RenderCLIOptions`, strictly left
/// to right, driven by the option table; every failure is a `CLIError` with its fixed message,
/// except the selector and axis errors of --rotate-part, which pass unchanged.
class RenderCLIParser {
 public:
  /// Parses every argument, then checks the option combinations. Throws the first error met.
  static RenderCLIOptions parse(const std::vector<std::string>& arguments);

  /// A whole base-10 signed 64-bit integer of at least 1 ("+" allowed). Else "Invalid <name>
  /// '<value>'. Use a positive integer."
  static std::int64_t positiveInteger(std::string_view value, std::string_view name);

  /// "transparent", or "#RRGGBB" as an opaque colour of byte / 255 channels.
  static RenderBackground background(std::string_view value);

  /// Three comma-separated finite 32-bit floats, widened. Else "Invalid <name> '<value>'. Use
  /// x,y,z."
  static glm::dvec3 vector(std::string_view value, std::string_view name);

  /// A double strictly between 0 and 180.
  static double fieldOfView(std::string_view value);

  /// The two arguments after the option at `index` (selector text and axis specification);
  /// advances `index` past them.
  static std::pair<std::string, std::string> twoValues(std::string_view option,
                                                       const std::vector<std::string>& arguments,
                                                       std::size_t& index);

  /// The cross-option rules, in order; `renderOnlyOptions` holds the spellings of the options
  /// read that only make sense when rendering.
  static void validateCombinations(const RenderCLIOptions& options,
                                   const std::set<std::string>& renderOnlyOptions);
};

}  // namespace orvanel
