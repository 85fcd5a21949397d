#pragma once

#include <array>
#include <string_view>

namespace orvanel {

/// The options the command line recognises (--help, -h and --version are answered before parsing).
enum class RenderCLIOption {
  output,
  outputDirectory,
  listParts,
  width,
  height,
  tileWidth,
  tileHeight,
  layout,
  contactArrangement,
  surface,
  background,
  camera,
  cameraPosition,
  cameraTarget,
  fieldOfView,
  cameraPreset,
  assetDirectory,
  rotatePart,
  poseFile,
  showPivot,
  showRigging,
};

/// How one option is spelled and read: how many following arguments it takes as its values,
/// whether meeting it a second time is an error, and whether it only makes sense when rendering
/// (such options cannot be combined with --list-parts).
struct RenderCLIOptionSpec {
  std::string_view spelling;
  RenderCLIOption option;
  int valueCount;
  bool onceOnly;
  bool rendersOnly;
};

// clang-format off
inline constexpr std::array<RenderCLIOptionSpec, 21> kRenderCLIOptionTable = {{
    // spelling                option                                values once   renders
    {"--output",               RenderCLIOption::output,              1,     true,  true},
    {"--output-directory",     RenderCLIOption::outputDirectory,     1,     true,  true},
    {"--list-parts",           RenderCLIOption::listParts,           0,     true,  false},
    {"--width",                RenderCLIOption::width,               1,     false, true},
    {"--height",               RenderCLIOption::height,              1,     false, true},
    {"--tile-width",           RenderCLIOption::tileWidth,           1,     false, true},
    {"--tile-height",          RenderCLIOption::tileHeight,          1,     false, true},
    {"--layout",               RenderCLIOption::layout,              1,     false, true},
    {"--contact-arrangement",  RenderCLIOption::contactArrangement,  1,     false, true},
    {"--surface",              RenderCLIOption::surface,             1,     false, true},
    {"--background",           RenderCLIOption::background,          1,     false, true},
    {"--camera",               RenderCLIOption::camera,              1,     false, true},
    {"--camera-position",      RenderCLIOption::cameraPosition,      1,     false, true},
    {"--camera-target",        RenderCLIOption::cameraTarget,        1,     false, true},
    {"--fov",                  RenderCLIOption::fieldOfView,         1,     false, true},
    {"--camera-preset",        RenderCLIOption::cameraPreset,        1,     true,  true},
    {"--asset-dir",            RenderCLIOption::assetDirectory,      1,     false, false},
    {"--rotate-part",          RenderCLIOption::rotatePart,          2,     false, true},
    {"--pose-file",            RenderCLIOption::poseFile,            1,     true,  true},
    {"--show-pivot",           RenderCLIOption::showPivot,           0,     false, true},
    {"--show-rigging",         RenderCLIOption::showRigging,         0,     false, true},
}};
// clang-format on

/// The table entry spelled exactly `argument` (case-sensitive, no abbreviations, no "=value"
/// forms), or null.
constexpr const RenderCLIOptionSpec* findRenderCLIOption(std::string_view argument) {
  for (const RenderCLIOptionSpec& spec : kRenderCLIOptionTable) {
    if (spec.spelling == argument) {
      return &spec;
    }
  }
  return nullptr;
}

}  // namespace orvanel
