/*
 * Parses the argument list in one left-to-right pass. Each argument is looked up in the option
 * table, a repeated once-only option is rejected, and applyOption consumes the option's values and
 * stores them; any other argument is either rejected as an unknown double-dash option or taken as
 * the single model path. The spellings of the render-only options met are gathered in a set, and
 * once every argument is read validateCombinations applies the cross-option rules in a fixed
 * order. The value readers for integers, colours, vectors and angles each throw a CLIError naming
 * the option and the bad value.
 */
#include "cli/render_cli_parser.h"

#include <cmath>

#include "cli/cli_error.h"
#include "cli/command_line_paths.h"
#include "cli/decimal_integer_parsing.h"
#include "cli/render_cli_option_table.h"
#include "platform/text/c_locale_number_parsing.h"
#include "platform/text/hex_digit.h"

namespace orvanel {
namespace {

/// A command-line pose holds at most this many --rotate-part entries.
constexpr std::size_t kMaximumCommandLineRotations = 256;

std::string singleQuoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

// For the once-only options: whether the option's field was already set.
bool isAlreadySet(RenderCLIOption option, const RenderCLIOptions& options) {
  // Options not listed here are never reported as set, so repeating --width keeps the last value,
  // and repeating --asset-dir or --rotate-part adds another entry.
  switch (option) {
    case RenderCLIOption::output:
      return options.outputPath.has_value();
    case RenderCLIOption::outputDirectory:
      return options.outputDirectoryPath.has_value();
    case RenderCLIOption::listParts:
      return options.listsParts;
    case RenderCLIOption::cameraPreset:
      return options.cameraPresetPath.has_value();
    case RenderCLIOption::poseFile:
      return options.poseFilePath.has_value();
    default:
      return false;
  }
}

// Reads the option's values from the arguments after `index`, advancing past them, and stores
// them in `options`.
void applyOption(const RenderCLIOptionSpec& spec, const std::vector<std::string>& arguments,
                 std::size_t& index, RenderCLIOptions& options) {
  // Only --rotate-part takes two values; its selector and axis specification are parsed at once,
  // so a bad selector fails before any later argument is read.
  if (spec.valueCount == 2) {
    const auto [selectorText, axisSpec] =
        RenderCLIParser::twoValues(spec.spelling, arguments, index);
    // The selector is checked before the axis specification; their errors pass unchanged.
    ModelPartSelector selector = ModelPartSelector::parse(selectorText);
    LocalRotationDegrees degrees = LocalRotationDegrees::parseAxisSpec(axisSpec);
    options.rotations.push_back(ModelPartRotation{std::move(selector), degrees});
    return;
  }
  // For the zero-value options the value stays empty and the switch below only sets a flag.
  std::string_view value;
  if (spec.valueCount == 1) {
    // index points at the option, so its value sits at index + 1; a trailing "--width" at index 1
    // of a two-argument list has 2 >= 2 and fails.
    if (index + 1 >= arguments.size()) {
      throw CLIError("Missing value for " + std::string(spec.spelling) + ".");
    }
    // Advancing here lets the loop's own ++index in parse land on the argument after the value.
    ++index;
    value = arguments[index];
  }
  switch (spec.option) {
    case RenderCLIOption::output:
      options.outputPath = commandLinePath(value);
      break;
    case RenderCLIOption::outputDirectory:
      options.outputDirectoryPath = commandLinePath(value);
      break;
    case RenderCLIOption::listParts:
      options.listsParts = true;
      break;
    case RenderCLIOption::width:
      options.width = RenderCLIParser::positiveInteger(value, "width");
      break;
    case RenderCLIOption::height:
      options.height = RenderCLIParser::positiveInteger(value, "height");
      break;
    case RenderCLIOption::tileWidth:
      options.tileWidth = RenderCLIParser::positiveInteger(value, "tile-width");
      options.usesExplicitTileWidth = true;
      break;
    case RenderCLIOption::tileHeight:
      options.tileHeight = RenderCLIParser::positiveInteger(value, "tile-height");
      options.usesExplicitTileHeight = true;
      break;
    case RenderCLIOption::layout: {
      const auto layout = modelRenderLayoutFromRawValue(value);
      if (!layout) {
        throw CLIError("Invalid layout " + singleQuoted(value) +
                       ". Use single, contact-4, or contact-6.");
      }
      options.layout = *layout;
      break;
    }
    case RenderCLIOption::contactArrangement: {
      const auto arrangement = contactSheetArrangementFromRawValue(value);
      if (!arrangement) {
        throw CLIError("Invalid contact-arrangement " + singleQuoted(value) +
                       ". Use grid or strip.");
      }
      options.contactArrangement = *arrangement;
      break;
    }
    case RenderCLIOption::surface: {
      const auto mode = surfaceModeFromRawValue(value);
      if (!mode) {
        throw CLIError("Invalid surface " + singleQuoted(value) +
                       ". Use textured, untextured, transparent, or mesh.");
      }
      options.surfaceMode = *mode;
      break;
    }
    case RenderCLIOption::background:
      options.background = RenderCLIParser::background(value);
      break;
    case RenderCLIOption::camera:
      if (value != "auto") {
        throw CLIError("Invalid camera " + singleQuoted(value) +
                       ". Only 'auto' is supported for --camera.");
      }
      options.usesExplicitAutomaticCamera = true;
      break;
    case RenderCLIOption::cameraPosition:
      options.cameraPosition = RenderCLIParser::vector(value, "camera-position");
      break;
    case RenderCLIOption::cameraTarget:
      options.cameraTarget = RenderCLIParser::vector(value, "camera-target");
      break;
    case RenderCLIOption::fieldOfView:
      options.fieldOfView = RenderCLIParser::fieldOfView(value);
      break;
    case RenderCLIOption::cameraPreset:
      options.cameraPresetPath = commandLinePath(value);
      break;
    case RenderCLIOption::assetDirectory:
      options.assetDirectories.push_back(commandLinePath(value));
      break;
    case RenderCLIOption::poseFile:
      options.poseFilePath = commandLinePath(value);
      break;
    case RenderCLIOption::showPivot:
      options.showsPivot = true;
      break;
    case RenderCLIOption::showRigging:
      options.showsRigging = true;
      break;
    // Never reached, since the two-value branch above returns first; the case keeps the switch
    // complete.
    case RenderCLIOption::rotatePart:
      break;  // two values, handled above
  }
}

}  // namespace

RenderCLIOptions RenderCLIParser::parse(const std::vector<std::string>& arguments) {
  RenderCLIOptions options;
  // An ordered set, so its first element is the lowest spelling, the one named in the --list-parts
  // error.
  std::set<std::string> renderOnlyOptions;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    if (const RenderCLIOptionSpec* spec = findRenderCLIOption(argument)) {
      // Checked before applyOption, so a second --output is reported even when its value is
      // missing.
      if (spec->onceOnly && isAlreadySet(spec->option, options)) {
        throw CLIError(std::string(spec->spelling) + " may only be specified once.");
      }
      applyOption(*spec, arguments, index, options);
      // Recorded only after applyOption succeeds, so a bad value of a render-only option is
      // reported before any combination rule.
      if (spec->rendersOnly) {
        renderOnlyOptions.insert(std::string(spec->spelling));
      }
    } else if (argument.starts_with("--")) {
      throw CLIError("Unknown option " + singleQuoted(argument) + ".");
    } else if (options.inputPath) {
      throw CLIError("Only one input model path is supported.");
    } else {
      options.inputPath = commandLinePath(argument);
    }
  }
  validateCombinations(options, renderOnlyOptions);
  return options;
}

std::int64_t RenderCLIParser::positiveInteger(std::string_view value, std::string_view name) {
  // "+7" gives 7; "0", "-3", "1.5", " 4" and anything beyond the int64 range all give the same
  // error.
  const auto number = parseDecimalInteger(value);
  if (!number || *number < 1) {
    throw CLIError("Invalid " + std::string(name) + " " + singleQuoted(value) +
                   ". Use a positive integer.");
  }
  return *number;
}

RenderBackground RenderCLIParser::background(std::string_view value) {
  if (value == "transparent") {
    return RenderBackground::transparent();
  }
  // Exactly '#' and six hex digits; "#FF8000" accumulates 0xFF8000, giving red 1.0, green 128/255
  // ≈ 0.502, blue 0 and alpha 1.
  bool valid = value.size() == 7 && value[0] == '#';
  std::uint32_t number = 0;
  // The loop stops at the first character that is not a hex digit.
  for (std::size_t i = 1; valid && i < value.size(); ++i) {
    const int digit = text::hexDigitValue(value[i]);
    valid = digit >= 0;
    if (valid) {
      number = number * 16 + static_cast<std::uint32_t>(digit);
    }
  }
  if (!valid) {
    throw CLIError("Invalid background " + singleQuoted(value) + ". Use transparent or #RRGGBB.");
  }
  return RenderBackground::color(RenderRGBAColor{
      ((number >> 16) & 255) / 255.0, ((number >> 8) & 255) / 255.0, (number & 255) / 255.0, 1.0});
}

glm::dvec3 RenderCLIParser::vector(std::string_view value, std::string_view name) {
  // Components are parsed as float and only widened at the end, so a value such as 0.1 keeps float
  // precision in the returned dvec3.
  float components[3] = {0, 0, 0};
  std::size_t count = 0;
  bool valid = true;
  std::size_t start = 0;
  // Splits on every comma; a fourth piece fails at count < 3, so "1,2,3," and "1,2,3,4" are
  // rejected, while "1,2" ends with count 2 and fails below.
  while (valid) {
    const auto comma = value.find(',', start);
    const std::string_view piece = value.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    const auto number = text::parseCLocaleFloat(piece);
    // isfinite rejects "inf" and "nan" even when the float parser accepts them.
    valid = count < 3 && number && std::isfinite(*number);
    if (valid) {
      components[count++] = *number;
    }
    if (comma == std::string_view::npos) {
      break;
    }
    start = comma + 1;
  }
  if (!valid || count != 3) {
    throw CLIError("Invalid " + std::string(name) + " " + singleQuoted(value) + ". Use x,y,z.");
  }
  return glm::dvec3(components[0], components[1], components[2]);
}

double RenderCLIParser::fieldOfView(std::string_view value) {
  // Both ends are excluded: "0", "180" and "inf" all fail.
  const auto degrees = text::parseCLocaleDouble(value);
  // Written so that NaN fails too.
  if (!degrees || !(*degrees > 0 && *degrees < 180)) {
    throw CLIError("Invalid fov " + singleQuoted(value) + ". Use degrees between 0 and 180.");
  }
  return *degrees;
}

std::pair<std::string, std::string> RenderCLIParser::twoValues(
    std::string_view option, const std::vector<std::string>& arguments, std::size_t& index) {
  // Both index + 1 and index + 2 must be in range; {"--rotate-part", "a"} at index 0 has 2 >= 2
  // and fails.
  if (index + 2 >= arguments.size()) {
    throw CLIError("Missing selector or axis specification for " + std::string(option) + ".");
  }
  std::pair<std::string, std::string> values{arguments[index + 1], arguments[index + 2]};
  // Leaves index on the axis specification, so the loop's ++index in parse moves past it.
  index += 2;
  return values;
}

void RenderCLIParser::validateCombinations(const RenderCLIOptions& options,
                                           const std::set<std::string>& renderOnlyOptions) {
  // "--list-parts --width 5 --output a.png" gathers {"--output", "--width"} and reports --output.
  if (options.listsParts && !renderOnlyOptions.empty()) {
    // The set is ordered by byte value, which for these ASCII spellings is code-point order.
    throw CLIError("--list-parts cannot be combined with " + *renderOnlyOptions.begin() + ".");
  }
  if (options.outputPath && options.outputDirectoryPath) {
    throw CLIError("--output cannot be combined with --output-directory.");
  }
  // The 256-entry limit and pose validation apply only without --pose-file, since any rotation
  // with a pose file is rejected in the else branch.
  if (!options.poseFilePath) {
    if (options.rotations.size() > kMaximumCommandLineRotations) {
      throw CLIError("A command-line pose may contain at most " +
                     std::to_string(kMaximumCommandLineRotations) + " --rotate-part entries.");
    }
    if (!options.rotations.empty()) {
      // Validated without a model hash, so the pose rules' errors surface during parsing, before
      // renderRequest reads any file.
      options.commandLinePoseDocument().validate(std::nullopt);
    }
  } else if (!options.rotations.empty()) {
    throw CLIError("--pose-file cannot be combined with --rotate-part.");
  }
  // Only explicit tile flags count; the default 512 sizes never trigger this rule.
  if ((options.usesExplicitTileWidth || options.usesExplicitTileHeight) &&
      !options.outputDirectoryPath) {
    throw CLIError("--tile-width and --tile-height require --output-directory.");
  }
  if (options.outputDirectoryPath && !options.poseFilePath && options.rotations.empty()) {
    throw CLIError("--output-directory requires --pose-file or at least one --rotate-part.");
  }
}

}  // namespace orvanel
