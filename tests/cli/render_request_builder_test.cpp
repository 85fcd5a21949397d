/*
 * Tests renderRequest, which turns parsed RenderCLIOptions into a ModelRenderRequest and applies
 * the rules that depend on extensions, output size, layout, camera options and the filesystem.
 * Each test builds its inputs in a temporary directory owned by the fixture: file writes a regular
 * file, directory creates a folder, and missing only forms a path. Failures are compared as Error
 * descriptions in the order the rules run. Successful requests are checked field by field,
 * covering defaults and the pose document built from --rotate-part entries.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "cli/render_cli_parser.h"
#include "platform/error/error.h"
#include "platform/fs/owned_directory.h"

namespace orvanel {
namespace {

class RenderRequestBuilderTest : public ::testing::Test {
 protected:
  // The default single byte is enough for the accepted cases, so building a request does not parse
  // the model's contents.
  std::string file(const std::string& name, const std::string& bytes = "x") {
    const std::filesystem::path path = folder_.path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  std::string directory(const std::string& name) {
    const std::filesystem::path path = folder_.path() / name;
    std::filesystem::create_directory(path);
    return path.string();
  }
  // Returns a path inside the folder without creating anything there.
  std::string missing(const std::string& name) { return (folder_.path() / name).string(); }

  static ModelRenderRequest request(const std::vector<std::string>& arguments) {
    // Parsing and building run together, so an error from either step shows up through failure.
    return RenderCLIParser::parse(arguments).renderRequest();
  }
  static std::string failure(const std::vector<std::string>& arguments) {
    try {
      request(arguments);
    } catch (const Error& error) {
      return error.description();
    }
    return "";
  }

  fs::OwnedDirectory folder_ = fs::OwnedDirectory::createTemporary("orvanel-cli-request-");
};

TEST_F(RenderRequestBuilderTest, RulesInOrder) {
  const std::string model = file("model.fbx");
  const std::string png = missing("out.png");
  // The preset path is never created, so its not-found error appears only once every earlier rule
  // has passed.
  const std::string preset = missing("p.json");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  // Rules are checked in this order: input path, destination, output extension (the last one, so
  // "render.PNG.gz" gives ".gz" and a name with no dot gives "."), contact-sheet size, camera
  // options against layout and preset, input extension, then existence of the model, asset
  // directories in order, the preset and the pose file. The size limit is 8192 per dimension and
  // 16777216 pixels, so 4097 x 4096 = 16781312 fails. The largest 64-bit values must be rejected
  // even though their product would overflow. A directory counts as not found wherever a file or
  // asset directory is expected.
  const Case cases[] = {
      {{}, "Missing input model path."},
      {{"--output", "a.jpg"}, "Missing input model path."},
      {{model}, "Missing --output, --output-directory, or --list-parts."},
      {{model, "--output", missing("render")},
       "Unsupported output extension '.'. PNG is required."},
      {{model, "--output", missing("render.jpg")},
       "Unsupported output extension '.jpg'. PNG is required."},
      {{model, "--output", missing("render.PNG.gz")},
       "Unsupported output extension '.gz'. PNG is required."},
      // The extension checks come before the existence checks.
      {{missing("gone.fbx"), "--output", missing("a.jpg")},
       "Unsupported output extension '.jpg'. PNG is required."},
      {{model, "--output", png, "--layout", "contact-4", "--width", "8193", "--height", "1"},
       "Contact-sheet output is limited to 16 megapixels and 8192 pixels per dimension."},
      {{model, "--output", png, "--layout", "contact-4", "--width", "4097", "--height", "4096"},
       "Contact-sheet output is limited to 16 megapixels and 8192 pixels per dimension."},
      {{model, "--output", png, "--layout", "contact-6", "--width", "9223372036854775807",
        "--height", "9223372036854775807"},
       "Contact-sheet output is limited to 16 megapixels and 8192 pixels per dimension."},
      {{model, "--output", png, "--layout", "contact-6", "--camera-position", "0,0,5"},
       "--camera-position and --camera-target are only supported with --layout single."},
      {{model, "--output", png, "--layout", "contact-4", "--camera-target", "0,0,5"},
       "--camera-position and --camera-target are only supported with --layout single."},
      {{model, "--output", png, "--layout", "contact-4", "--camera-preset", preset},
       "--camera-preset is only supported with --layout single."},
      {{model, "--output", png, "--camera", "auto", "--camera-preset", preset},
       "--camera-preset cannot be combined with --camera, --camera-position, --camera-target, "
       "or --fov."},
      {{model, "--output", png, "--fov", "30", "--camera-preset", preset},
       "--camera-preset cannot be combined with --camera, --camera-position, --camera-target, "
       "or --fov."},
      {{missing("model.xyz"), "--output", png},
       "Unsupported input model extension '.xyz'. Supported: FBX, OBJ, DAE, SCN, USD, USDA, "
       "USDC, USDZ, GLTF, GLB, STL, PLY."},
      {{missing("model"), "--list-parts"},
       "Unsupported input model extension '.'. Supported: FBX, OBJ, DAE, SCN, USD, USDA, USDC, "
       "USDZ, GLTF, GLB, STL, PLY."},
      {{missing("gone.fbx"), "--output", png}, "Input model not found: " + missing("gone.fbx")},
      {{directory("folder.obj"), "--output", png},
       "Input model not found: " + missing("folder.obj")},
      {{model, "--list-parts", "--asset-dir", directory("textures"), "--asset-dir",
        missing("nothing"), "--asset-dir", model},
       "Asset directory not found: " + missing("nothing")},
      {{model, "--list-parts", "--asset-dir", model}, "Asset directory not found: " + model},
      {{model, "--output", png, "--camera-preset", preset}, "Camera preset not found: " + preset},
      {{model, "--output", png, "--camera-preset", directory("presets")},
       "Camera preset not found: " + missing("presets")},
      {{model, "--output-directory", missing("poses"), "--pose-file", missing("p.json")},
       "Pose file not found: " + missing("p.json")},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& argument : c.arguments)
      joined += "[" + argument + "]";
    EXPECT_EQ(failure(c.arguments), c.message) << joined;
  }
}

TEST_F(RenderRequestBuilderTest, AcceptedLimitsAndSpellings) {
  const std::string png = missing("out.png");
  // Extensions are matched without case, and only the last one counts ("scene.tar.usdz"). 8192 x
  // 2048 is exactly 16777216 pixels, at the contact-sheet limit. A 100000-pixel width is allowed
  // for a single layout. --fov works with contact sheets, and "--camera auto" combines with
  // --camera-position.
  const std::vector<std::vector<std::string>> accepted = {
      {file("MODEL.FBX"), "--output", missing("render.PNG")},
      {file("scene.tar.usdz"), "--output", png},
      {file("m.glb"), "--output", png, "--layout", "contact-4", "--width", "8192", "--height",
       "2048"},
      {file("m.obj"), "--output", png, "--width", "100000"},
      {file("m.ply"), "--output", png, "--layout", "contact-6", "--fov", "30"},
      {file("m.stl"), "--output", png, "--camera", "auto", "--camera-position", "0,1,5"},
      {file("m.gltf"), "--list-parts", "--asset-dir", directory("extra")},
  };
  for (const auto& arguments : accepted) {
    EXPECT_EQ(failure(arguments), "") << arguments.front();
  }
}

TEST_F(RenderRequestBuilderTest, LinksAreFollowedForTheModelAndAssetDirectories) {
  const std::string model = file("real.fbx");
  // Symlinks to the model and to an asset directory are followed. A dangling link is reported
  // under the link's own path as not found.
  std::filesystem::create_symlink(model, missing("link.fbx"));
  std::filesystem::create_directory_symlink(directory("real-textures"), missing("textures"));
  std::filesystem::create_symlink(missing("nowhere.fbx"), missing("dangling.fbx"));
  EXPECT_EQ(failure({missing("link.fbx"), "--list-parts", "--asset-dir", missing("textures")}), "");
  EXPECT_EQ(failure({missing("dangling.fbx"), "--list-parts"}),
            "Input model not found: " + missing("dangling.fbx"));
}

TEST_F(RenderRequestBuilderTest, RequestCarriesEveryOption) {
  const std::string model = file("model.glb");
  const std::string extra = directory("extra");
  const ModelRenderRequest single = request({model,
                                             "--output",
                                             missing("a.png"),
                                             "--width",
                                             "640",
                                             "--height",
                                             "480",
                                             "--surface",
                                             "transparent",
                                             "--background",
                                             "#ff0000",
                                             "--camera-position",
                                             "1,2,3",
                                             "--camera-target",
                                             "0,0.5,0",
                                             "--fov",
                                             "35",
                                             "--show-rigging",
                                             "--asset-dir",
                                             extra,
                                             "--contact-arrangement",
                                             "strip"});
  EXPECT_EQ(single.modelPath, model);
  EXPECT_EQ(single.destination, ModelRenderDestination::png(missing("a.png")));
  EXPECT_EQ(single.assetDirectories, std::vector<std::filesystem::path>{extra});
  EXPECT_EQ(single.width, 640);
  EXPECT_EQ(single.height, 480);
  // Tile sizes default to 512 when they are not given.
  EXPECT_EQ(single.tileWidth, 512);
  EXPECT_EQ(single.tileHeight, 512);
  EXPECT_EQ(single.layout, ModelRenderLayout::single);
  EXPECT_EQ(single.contactArrangement, ContactSheetArrangement::strip);
  // --surface transparent and --show-rigging are carried inside ViewerOptions, not as separate
  // request fields.
  EXPECT_EQ(single.options, (ViewerOptions{SurfaceMode::transparent, false, true, true, false}));
  EXPECT_EQ(single.background, RenderBackground::color(RenderRGBAColor{1, 0, 0, 1}));
  EXPECT_EQ(single.cameraPosition, glm::dvec3(1, 2, 3));
  EXPECT_EQ(single.cameraTarget, glm::dvec3(0, 0.5, 0));
  EXPECT_EQ(single.fieldOfView, 35.0);
  // With no --camera-preset, --pose-file or --rotate-part, both optional documents stay empty.
  EXPECT_EQ(single.cameraPreset, std::nullopt);
  EXPECT_EQ(single.explicitPoseDocument, std::nullopt);

  // Defaults are a parts-list destination, 1024 x 1024, default ViewerOptions, a transparent
  // background, no camera overrides and no asset directories.
  const ModelRenderRequest defaults = request({model, "--list-parts"});
  EXPECT_EQ(defaults.destination, ModelRenderDestination::partsList());
  EXPECT_EQ(defaults.width, 1024);
  EXPECT_EQ(defaults.height, 1024);
  EXPECT_EQ(defaults.options, ViewerOptions{});
  EXPECT_EQ(defaults.background, RenderBackground::transparent());
  EXPECT_EQ(defaults.cameraPosition, std::nullopt);
  EXPECT_EQ(defaults.fieldOfView, std::nullopt);
  EXPECT_TRUE(defaults.assetDirectories.empty());
}

TEST_F(RenderRequestBuilderTest, RotatePartEntriesBecomeOneCommandLinePose) {
  // Both --rotate-part entries go into a single pose with id "command-line" and no label, in the
  // order they were written.
  const ModelRenderRequest posed =
      request({file("model.fbx"), "--output-directory", missing("poses"), "--tile-width", "256",
               "--rotate-part", "Door", "y=-30", "--rotate-part", "path:fbx:1/fbx:02", "x=5,z=1"});
  EXPECT_EQ(posed.destination, ModelRenderDestination::directory(missing("poses")));
  EXPECT_EQ(posed.tileWidth, 256);
  ASSERT_TRUE(posed.explicitPoseDocument);
  const ExplicitPoseDocument& document = *posed.explicitPoseDocument;
  // Only the schema's suffix is pinned, not its full value.
  EXPECT_TRUE(document.schema.ends_with(".orvanel-render.poses"));
  EXPECT_EQ(document.version, 1);
  // A command-line pose carries no model hash.
  EXPECT_EQ(document.modelSHA256, std::nullopt);
  ASSERT_EQ(document.poses.size(), 1u);
  EXPECT_EQ(document.poses[0].id, "command-line");
  EXPECT_EQ(document.poses[0].label, std::nullopt);
  ASSERT_EQ(document.poses[0].rotations.size(), 2u);
  EXPECT_EQ(document.poses[0].rotations[0].selector.canonicalString(), "name:Door");
  EXPECT_EQ(document.poses[0].rotations[0].localDegrees.y, -30.0);
  // Leading zeros inside path components are dropped as well, so "fbx:02" becomes "fbx:2".
  EXPECT_EQ(document.poses[0].rotations[1].selector.canonicalString(), "path:fbx:1/fbx:2");
}

}  // namespace
}  // namespace orvanel
