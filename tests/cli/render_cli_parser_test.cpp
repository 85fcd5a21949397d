/*
 * Tests RenderCLIParser::parse on argument vectors, comparing the description of any thrown Error
 * against expected text ("" meaning the parse succeeded). The error cases are grouped by stage:
 * errors met while scanning arguments left to right, errors converting a single option's value,
 * selector and axis errors from --rotate-part, and cross-option rules applied after scanning. The
 * success cases check where values land in RenderCLIOptions, including relative paths made
 * absolute against the working directory, and exercise the static helpers background and vector
 * directly.
 */
#include "cli/render_cli_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/error/error.h"

namespace orvanel {
namespace {

using Arguments = std::vector<std::string>;

// The description of the error that parsing `arguments` ends with, or "" when it succeeds.
std::string parseFailure(const Arguments& arguments) {
  try {
    RenderCLIParser::parse(arguments);
  } catch (const Error& error) {
    return error.description();
  }
  return "";
}

// Builds the absolute path the parser is expected to produce for a relative argument, using the
// working directory at the time of the call.
std::string cwdPath(const std::string& name) {
  return (std::filesystem::current_path() / name).string();
}

struct MessageCase {
  Arguments arguments;
  std::string message;
};

void expectMessages(const std::vector<MessageCase>& cases) {
  for (const MessageCase& c : cases) {
    std::string joined;
    for (const std::string& argument : c.arguments)
      joined += "[" + argument + "]";
    EXPECT_EQ(parseFailure(c.arguments), c.message) << joined;
  }
}

TEST(RenderCLIParserTest, ArgumentErrorsInLeftToRightOrder) {
  // Expected outcomes: a trailing value option with no value fails, and a repeat of a once-only
  // option fails even before its own value. Option names are case-sensitive, "--opt=value" and a
  // bare "--" are unknown, and "--version" is unknown both after a model path and when repeated. A
  // token such as "-x" is taken as a second input path. --rotate-part needs both a selector and an
  // axis argument.
  expectMessages({
      {{"model.fbx", "--output"}, "Missing value for --output."},
      {{"model.fbx", "--width"}, "Missing value for --width."},
      {{"model.fbx", "--asset-dir"}, "Missing value for --asset-dir."},
      {{"model.fbx", "--output", "a.png", "--output"}, "--output may only be specified once."},
      {{"m.fbx", "--output-directory", "o", "--output-directory", "p"},
       "--output-directory may only be specified once."},
      {{"m.fbx", "--list-parts", "--list-parts"}, "--list-parts may only be specified once."},
      {{"m.fbx", "--camera-preset", "p.json", "--camera-preset"},
       "--camera-preset may only be specified once."},
      {{"m.fbx", "--pose-file", "p.json", "--pose-file", "q.json"},
       "--pose-file may only be specified once."},
      {{"m.fbx", "--Output", "a.png"}, "Unknown option '--Output'."},
      {{"m.fbx", "--output=a.png"}, "Unknown option '--output=a.png'."},
      {{"m.fbx", "--"}, "Unknown option '--'."},
      {{"model.fbx", "--version"}, "Unknown option '--version'."},
      {{"--version", "--version"}, "Unknown option '--version'."},
      {{"model.fbx", "-x"}, "Only one input model path is supported."},
      {{"a.fbx", "b.fbx"}, "Only one input model path is supported."},
      {{"m.fbx", "--output", "a.png", "--rotate-part", "door"},
       "Missing selector or axis specification for --rotate-part."},
      {{"m.fbx", "--rotate-part"}, "Missing selector or axis specification for --rotate-part."},
      // The first failing argument decides, before the cross-option rules.
      {{"m.fbx", "--list-parts", "--width", "0"}, "Invalid width '0'. Use a positive integer."},
  });
}

TEST(RenderCLIParserTest, ValueErrors) {
  // Widths and heights must be plain positive integers: 0, a minus sign, decimals, a leading
  // space, an empty string and 9223372036854775808 (2^63, one past the largest signed 64-bit
  // value) all fail. Enum words are case-sensitive. A background needs '#' and exactly six hex
  // digits. Vectors need three finite comma-separated numbers with no spaces, and 1e39 fails
  // because it exceeds the 32-bit float range. The fov must lie strictly between 0 and 180.
  expectMessages({
      {{"m.fbx", "--width", "0"}, "Invalid width '0'. Use a positive integer."},
      {{"m.fbx", "--width", "-5"}, "Invalid width '-5'. Use a positive integer."},
      {{"m.fbx", "--width", "1.5"}, "Invalid width '1.5'. Use a positive integer."},
      {{"m.fbx", "--width", " 640"}, "Invalid width ' 640'. Use a positive integer."},
      {{"m.fbx", "--width", "9223372036854775808"},
       "Invalid width '9223372036854775808'. Use a positive integer."},
      {{"m.fbx", "--height", "1e3"}, "Invalid height '1e3'. Use a positive integer."},
      {{"m.fbx", "--tile-width", ""}, "Invalid tile-width ''. Use a positive integer."},
      {{"m.fbx", "--tile-height", "x"}, "Invalid tile-height 'x'. Use a positive integer."},
      {{"m.fbx", "--layout", "Single"},
       "Invalid layout 'Single'. Use single, contact-4, or contact-6."},
      {{"m.fbx", "--layout", "contact4"},
       "Invalid layout 'contact4'. Use single, contact-4, or contact-6."},
      {{"m.fbx", "--contact-arrangement", "Grid"},
       "Invalid contact-arrangement 'Grid'. Use grid or strip."},
      {{"m.fbx", "--surface", "Mesh"},
       "Invalid surface 'Mesh'. Use textured, untextured, transparent, or mesh."},
      {{"m.fbx", "--camera", "AUTO"},
       "Invalid camera 'AUTO'. Only 'auto' is supported for --camera."},
      {{"m.fbx", "--background", "Transparent"},
       "Invalid background 'Transparent'. Use transparent or #RRGGBB."},
      {{"m.fbx", "--background", "#abcde"},
       "Invalid background '#abcde'. Use transparent or #RRGGBB."},
      {{"m.fbx", "--background", "#FFFFFFF"},
       "Invalid background '#FFFFFFF'. Use transparent or #RRGGBB."},
      {{"m.fbx", "--background", "FFFFFF"},
       "Invalid background 'FFFFFF'. Use transparent or #RRGGBB."},
      {{"m.fbx", "--background", "#+12345"},
       "Invalid background '#+12345'. Use transparent or #RRGGBB."},
      {{"m.fbx", "--background", "#12345g"},
       "Invalid background '#12345g'. Use transparent or #RRGGBB."},
      {{"m.fbx", "--camera-position", "1,2"}, "Invalid camera-position '1,2'. Use x,y,z."},
      {{"m.fbx", "--camera-position", "1,2,3,"}, "Invalid camera-position '1,2,3,'. Use x,y,z."},
      {{"m.fbx", "--camera-position", "1,,3"}, "Invalid camera-position '1,,3'. Use x,y,z."},
      {{"m.fbx", "--camera-position", "1,inf,3"}, "Invalid camera-position '1,inf,3'. Use x,y,z."},
      {{"m.fbx", "--camera-position", "1,nan,3"}, "Invalid camera-position '1,nan,3'. Use x,y,z."},
      {{"m.fbx", "--camera-position", "1,1e39,3"},
       "Invalid camera-position '1,1e39,3'. Use x,y,z."},
      {{"m.fbx", "--camera-position", " 0,1.5,-3"},
       "Invalid camera-position ' 0,1.5,-3'. Use x,y,z."},
      {{"m.fbx", "--camera-target", "0,1, 2"}, "Invalid camera-target '0,1, 2'. Use x,y,z."},
      {{"m.fbx", "--fov", "0"}, "Invalid fov '0'. Use degrees between 0 and 180."},
      {{"m.fbx", "--fov", "180"}, "Invalid fov '180'. Use degrees between 0 and 180."},
      {{"m.fbx", "--fov", "nan"}, "Invalid fov 'nan'. Use degrees between 0 and 180."},
      {{"m.fbx", "--fov", "30deg"}, "Invalid fov '30deg'. Use degrees between 0 and 180."},
  });
}

TEST(RenderCLIParserTest, RotatePartErrorsOfSelectorAndAxisPassUnchanged) {
  // Selector and axis errors from --rotate-part are reported as they are, with no option prefix
  // added.
  expectMessages({
      {{"m.fbx", "--output", "a.png", "--rotate-part", "name:", "x=10"},
       "Invalid part selector 'name:'. Use name:<name>, id:<source-id>, path:<source-id/...>, or "
       "an unambiguous bare name."},
      // The selector is checked before the axis specification.
      {{"m.fbx", "--output", "a.png", "--rotate-part", "id:usd:1", "w=5"},
       "Invalid source node ID 'usd:1'. Use fbx:<number> or gltf:<number>."},
      {{"m.fbx", "--output", "a.png", "--rotate-part", "door", "x=1,x=abc"},
       "Axis 'x' may only be specified once."},
      {{"m.fbx", "--output", "a.png", "--rotate-part", "door", "x=inf"},
       "Invalid angle 'inf' for axis 'x'. Use a finite number of degrees."},
      // Line and paragraph separators are trimmed like any other line break.
      {{"m.fbx", "--output", "a.png", "--rotate-part", "name:\u2028", "x=1"},
       "Invalid part selector 'name:\u2028'. Use name:<name>, id:<source-id>, "
       "path:<source-id/...>, or an unambiguous bare name."},
  });
}

TEST(RenderCLIParserTest, CrossOptionRulesInOrder) {
  // Builds 257 entries, one over the limit of 256. Each entry has a distinct id:fbx selector, so
  // only the count rule can fail.
  Arguments tooMany{"m.fbx", "--output", "a.png"};
  for (int i = 0; i < 257; ++i) {
    tooMany.insert(tooMany.end(), {"--rotate-part", "id:fbx:" + std::to_string(i), "x=1"});
  }
  // Each case breaks one rule, or several when the expected message is meant to show which rule is
  // checked first. For example, --list-parts with --tile-height reports the --list-parts conflict,
  // not the missing --output-directory. Bare "Arm" and "name:Arm" collide because both
  // canonicalise to name:Arm within the single "command-line" pose. A --tile-width given with
  // --output-directory satisfies the tile rule and reaches the pose requirement instead.
  expectMessages({
      {{"m.fbx", "--list-parts", "--width", "10", "--background", "#000000"},
       "--list-parts cannot be combined with --background."},
      {{"m.fbx", "--list-parts", "--output", "a.png"},
       "--list-parts cannot be combined with --output."},
      {{"m.fbx", "--show-rigging", "--list-parts"},
       "--list-parts cannot be combined with --show-rigging."},
      {{"m.fbx", "--output", "a.png", "--output-directory", "out"},
       "--output cannot be combined with --output-directory."},
      {tooMany, "A command-line pose may contain at most 256 --rotate-part entries."},
      {{"m.fbx", "--output", "a.png", "--rotate-part", "Arm", "x=1", "--rotate-part", "name:Arm",
        "y=2"},
       "Pose 'command-line' specifies selector 'name:Arm' more than once."},
      {{"m.fbx", "--output", "a.png", "--pose-file", "p.json", "--rotate-part", "Arm", "x=1"},
       "--pose-file cannot be combined with --rotate-part."},
      {{"m.fbx", "--output", "a.png", "--tile-width", "256"},
       "--tile-width and --tile-height require --output-directory."},
      {{"m.fbx", "--list-parts", "--tile-height", "256"},
       "--list-parts cannot be combined with --tile-height."},
      {{"m.fbx", "--output-directory", "out"},
       "--output-directory requires --pose-file or at least one --rotate-part."},
      {{"m.fbx", "--output-directory", "out", "--tile-width", "256"},
       "--output-directory requires --pose-file or at least one --rotate-part."},
  });
}

TEST(RenderCLIParserTest, AcceptedCommandLines) {
  // Parsing requires neither an input path nor a destination, since those are checked when the
  // request is built. "-x", "-" and "" alone are accepted as the input path. A repeated "--camera
  // auto" is allowed.
  expectMessages({
      {{}, ""},
      {{"m.fbx", "--list-parts", "--asset-dir", "extra"}, ""},
      {{"-x"}, ""},
      {{"-"}, ""},
      {{""}, ""},
      {{"m.fbx", "--output", "a.png", "--camera", "auto", "--camera", "auto"}, ""},
      {{"m.fbx", "--output-directory", "out", "--pose-file", "p.json", "--tile-width", "256"}, ""},
  });
  // Exactly 256 entries sits at the limit and must pass.
  Arguments exactlyEnough{"m.fbx", "--output", "a.png"};
  for (int i = 0; i < 256; ++i) {
    exactlyEnough.insert(exactlyEnough.end(),
                         {"--rotate-part", "id:fbx:" + std::to_string(i), "x=1"});
  }
  EXPECT_EQ(parseFailure(exactlyEnough), "");
}

TEST(RenderCLIParserTest, ValuesAreReadAsWritten) {
  // --output takes the next argument verbatim, so "--list-parts" becomes the output path and
  // listsParts stays false. The repeated --width keeps the last value and accepts its leading '+'.
  const RenderCLIOptions options =
      RenderCLIParser::parse({"model.fbx", "--output",    "--list-parts", "--width",
                              "800",       "--width",     "+640",         "--height",
                              "480",       "--layout",    "contact-6",    "--contact-arrangement",
                              "strip",     "--surface",   "mesh",         "--background",
                              "#00ff80",   "--fov",       "1e1",          "--asset-dir",
                              "one",       "--asset-dir", "/abs/two/",    "--show-pivot",
                              "--camera",  "auto"});
  EXPECT_EQ(options.inputPath, cwdPath("model.fbx"));
  // A value is read verbatim, even when it looks like an option.
  EXPECT_EQ(options.outputPath, cwdPath("--list-parts"));
  EXPECT_FALSE(options.listsParts);
  EXPECT_EQ(options.width, 640);
  EXPECT_EQ(options.height, 480);
  EXPECT_EQ(options.layout, ModelRenderLayout::contact6);
  EXPECT_EQ(options.contactArrangement, ContactSheetArrangement::strip);
  EXPECT_EQ(options.surfaceMode, SurfaceMode::mesh);
  // Channels map as n / 255: "00", "ff" and "80" give 0, 1 and 128/255.
  EXPECT_EQ(options.background, RenderBackground::color(RenderRGBAColor{0, 1, 128 / 255.0, 1}));
  // "1e1" is accepted for --fov, giving 10 degrees.
  EXPECT_EQ(options.fieldOfView, 10.0);
  // The relative "one" is made absolute, and the trailing slash of "/abs/two/" is dropped.
  EXPECT_EQ(options.assetDirectories,
            (std::vector<std::filesystem::path>{cwdPath("one"), "/abs/two"}));
  EXPECT_TRUE(options.showsPivot);
  EXPECT_FALSE(options.showsRigging);
  EXPECT_TRUE(options.usesExplicitAutomaticCamera);
  EXPECT_FALSE(options.usesExplicitTileWidth);
}

TEST(RenderCLIParserTest, BackgroundsAndVectors) {
  const auto white = RenderBackground::color(RenderRGBAColor{1, 1, 1, 1});
  // Hex digits are accepted in either case.
  EXPECT_EQ(RenderCLIParser::background("#FFFFFF"), white);
  EXPECT_EQ(RenderCLIParser::background("#ffffff"), white);
  EXPECT_EQ(RenderCLIParser::background("transparent"), RenderBackground::transparent());
  EXPECT_EQ(RenderCLIParser::background("#102030"),
            RenderBackground::color(RenderRGBAColor{16 / 255.0, 32 / 255.0, 48 / 255.0, 1}));

  EXPECT_EQ(RenderCLIParser::vector("0,1.5,-3", "camera-position"), glm::dvec3(0, 1.5, -3));
  // Each component is a 32-bit float, widened.
  EXPECT_EQ(RenderCLIParser::vector("0.1,+2,0x1p-2", "camera-target"),
            glm::dvec3(static_cast<double>(0.1f), 2, 0.25));
}

TEST(RenderCLIParserTest, RotationsAndTileSizes) {
  // The axis specification allows spaces around entries and '=', unlike vector values. "1e2" gives
  // 100 degrees.
  const RenderCLIOptions options = RenderCLIParser::parse(
      {"model.glb", "--output-directory", "out", "--rotate-part", "id:fbx:007", "x=90, z = -45",
       "--rotate-part", "Arm", "y=1e2", "--tile-width", "256", "--tile-height", "300"});
  ASSERT_EQ(options.rotations.size(), 2u);
  // Canonical form drops the leading zeros of "007", and a bare name becomes a name: selector.
  EXPECT_EQ(options.rotations[0].selector.canonicalString(), "id:fbx:7");
  EXPECT_EQ(options.rotations[0].localDegrees.x, 90.0);
  // An axis that was not written stays nullopt rather than becoming 0.
  EXPECT_EQ(options.rotations[0].localDegrees.y, std::nullopt);
  EXPECT_EQ(options.rotations[0].localDegrees.z, -45.0);
  EXPECT_EQ(options.rotations[1].selector.canonicalString(), "name:Arm");
  EXPECT_EQ(options.rotations[1].localDegrees.y, 100.0);
  EXPECT_EQ(options.tileWidth, 256);
  EXPECT_EQ(options.tileHeight, 300);
  EXPECT_TRUE(options.usesExplicitTileWidth);
  EXPECT_TRUE(options.usesExplicitTileHeight);
  EXPECT_EQ(options.outputDirectoryPath, cwdPath("out"));
}

}  // namespace
}  // namespace orvanel
