// Runs the built executable on USD models as a user would.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fs/owned_directory.h"
#include "support/executable_run.h"
#include "support/rendered_image_inspection.h"

namespace orvanel {
namespace {

namespace stdfs = std::filesystem;
using testing::ExecutableRun;

constexpr std::array<int, 4> kClear = {0, 0, 0, 0};
const stdfs::path kFixtures = stdfs::path(ORVANEL_FIXTURES_DIR) / "usd";
// Public files copied into the tests (see their README for the licences).
const stdfs::path kCopiedFixtures = stdfs::path(ORVANEL_FIXTURES_DIR) / "usd-real";

// A 0.4 × 0.4 × 4 box standing along `axis`, in a stage whose upAxis is `upAxis`.
std::string tallBox(const std::string& upAxis, const std::string& scale) {
  return "#usda 1.0\n(\n    upAxis = \"" + upAxis +
         "\"\n)\n\ndef Xform \"World\"\n{\n    def Cube \"Post\"\n    {\n"
         "        float3 xformOp:scale = " +
         scale + "\n        uniform token[] xformOpOrder = [\"xformOp:scale\"]\n    }\n}\n";
}

class UsdRenderExecutableTest : public ::testing::Test {
 protected:
  void SetUp() override { stdfs::create_directory(root() / "tmp"); }

  stdfs::path root() const { return scratch_.path(); }

  stdfs::path write(const std::string& name, const std::string& text) const {
    const stdfs::path file = root() / name;
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

  ExecutableRun run(std::vector<std::string> arguments) {
    testing::ExecutableRunOptions options;
    options.environment = {{"TMPDIR", (root() / "tmp").string()}};
    options.timeout = std::chrono::seconds(300);
    ExecutableRun result = testing::runExecutable(ORVANEL_EXECUTABLE, arguments, options);
    EXPECT_FALSE(result.timedOut);
    return result;
  }

  // A 128-pixel render of `model`.
  image::RgbaImage render(const stdfs::path& model) {
    const stdfs::path output = root() / "render.png";
    stdfs::remove(output);
    const ExecutableRun result =
        run({model.string(), "--output", output.string(), "--width", "128", "--height", "128"});
    EXPECT_EQ(result.exitStatus, 0) << model << ": " << result.standardError;
    EXPECT_EQ(result.standardError, "") << model;
    return result.exitStatus == 0 ? testing::readPng(output) : image::RgbaImage(1, 1);
  }

  // The bounds of the drawn pixels of a 128-pixel render of `model`; nothing when none.
  std::optional<testing::PixelBounds> drawnPixels(const stdfs::path& model) {
    const stdfs::path output = root() / "render.png";
    stdfs::remove(output);
    const ExecutableRun result =
        run({model.string(), "--output", output.string(), "--width", "128", "--height", "128"});
    EXPECT_EQ(result.exitStatus, 0) << model << ": " << result.standardError;
    if (result.exitStatus != 0) {
      return std::nullopt;
    }
    return testing::boundsOfPixelsUnlike(testing::readPng(output), kClear);
  }

 private:
  fs::OwnedDirectory scratch_ = fs::OwnedDirectory::createTemporary("usd-e2e-");
};

TEST_F(UsdRenderExecutableTest, EveryValidFixtureRendersVisibleGeometry) {
  // Entries with something drawn, one per kind of content the collection holds.
  const char* entries[] = {
      "usdwg-primitives/all_primitives.usda",
      "usdwg-transforms-nested/schemaTests/usdGeom/transforms/xforms_nested.usda",
      "usdwg-mixed-faces/mixed_faceVertexCounts/mixed.usda",
      "usdwg-normals-types/normalsTypes.usda",
      "usdwg-subdiv/subdiv_catmullClark/subdiv_catmullClark.usda",
      "usdwg-edge-meshes/5_face/5_face.usda",
      "usdwg-sublayer/subLayer/sublayer_same_folder.usda",
      "usdwg-payload/payload/payload_child_folder.usda",
      "usdwg-over-active-purpose/class_inherit.usda",
      "usdwg-texture-transform/TextureTransformTest.usd",
      "usdwg-usdz-animated-triangle/AnimatedTriangle.usdz",
      "usdwg-usdz-interpolation/InterpolationTest.usdz",
      "usdwg-usdz-roughness/RoughnessTest.usdz",
      "tinyusdz-suzanne-usdc/suzanne.usdc",
      "tinyusdz-texturedcube-usdc/texturedcube.usdc",
      "tinyusdz-cat-plane-usdz/texture-cat-plane.usdz",
      "tinyusdz-cube-usdz/cube.usdz",
      "tinyusdz-facevarying/cube-indexed-primvar.usda",
      "openusd-usdchecker-zup/clean/clean_flat.usdz",
  };
  for (const char* entry : entries) {
    SCOPED_TRACE(entry);
    EXPECT_TRUE(drawnPixels(kFixtures / entry).has_value());
  }
}

TEST_F(UsdRenderExecutableTest, MaterialsDrawAsTheirNetworksSay) {
  // A MaterialX document referenced from USD draws as its flattened twin does: a blue sphere.
  const image::RgbaImage referenced = render(kCopiedFixtures / "basic.usda");
  const image::RgbaImage flattened = render(kCopiedFixtures / "basic_flatten.usda");
  EXPECT_EQ(referenced.pixels, flattened.pixels);
  const auto centre = testing::pixelAt(referenced, 64, 64);
  EXPECT_GT(centre[2], centre[0] + 60) << "not blue";

  // Two spheres, one lime through its display colour, one through a primvar reader.
  const image::RgbaImage lime = render(kCopiedFixtures / "primvar-reader.usda");
  const auto plain = testing::pixelAt(lime, 35, 64);
  const auto read = testing::pixelAt(lime, 93, 64);
  // The spheres sit in different places, so their shading differs a little; their hue does not.
  EXPECT_NEAR(double(plain[0]) / plain[1], double(read[0]) / read[1], 0.03);
  EXPECT_GT(plain[1], plain[2] + 100) << "not green";
  EXPECT_GT(read[1], read[2] + 100) << "not green";

  // A surface without inputs is the default grey (0.18 linear), not white, beside a red one.
  const image::RgbaImage defaults = render(kCopiedFixtures / "previewsurface-defaults.usda");
  const auto grey = testing::pixelAt(defaults, 35, 64);
  EXPECT_NEAR(grey[0], grey[1], 2);
  EXPECT_NEAR(grey[1], grey[2], 2);
  EXPECT_LT(grey[0], 160);
  EXPECT_GT(grey[0], 40);
  const auto red = testing::pixelAt(defaults, 93, 64);
  EXPECT_GT(red[0], red[1] + 80);
}

TEST_F(UsdRenderExecutableTest, AnInternallyReferencedSceneTakesItsReferencersClassOpinions) {
  // Two rows of three cubes: the referenced copy above, whose class is overridden green (the
  // inheriting cube turns green, the specializing one keeps its own yellow), the original below.
  const stdfs::path model =
      kCopiedFixtures / "test_assets/foundation/stage_composition/inherit_and_specialize.usda";
  const image::RgbaImage picture = render(model);
  const std::optional<testing::PixelBounds> drawn = testing::boundsOfPixelsUnlike(picture, kClear);
  ASSERT_TRUE(drawn.has_value());
  enum Hue { red, yellow, green };
  const auto hueAt = [&](double across, double down) {
    const auto pixel =
        testing::pixelAt(picture, drawn->left + int(across * (drawn->right - drawn->left)),
                         drawn->top + int(down * (drawn->bottom - drawn->top)));
    return pixel[0] > 2 * pixel[1] ? red : pixel[1] > 2 * pixel[0] ? green : yellow;
  };
  // Cube centres: columns at 1/8, 4/8 and 7/8 of the width, rows at 1/5 and 4/5 of the height.
  const Hue expected[2][3] = {{green, yellow, green}, {red, yellow, yellow}};
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 3; ++column) {
      EXPECT_EQ(hueAt((1 + 3 * column) / 8.0, (1 + 3 * row) / 5.0), expected[row][column])
          << "row " << row << ", column " << column;
    }
  }
}

TEST_F(UsdRenderExecutableTest, AZUpStageRendersUpright) {
  // The same post, standing along each stage's own up axis, is tall in the picture.
  for (const auto& [upAxis, scale] :
       {std::pair{"Z", "(0.2, 0.2, 2)"}, std::pair{"Y", "(0.2, 2, 0.2)"}}) {
    SCOPED_TRACE(upAxis);
    const auto bounds =
        drawnPixels(write(std::string("post-") + upAxis + ".usda", tallBox(upAxis, scale)));
    ASSERT_TRUE(bounds.has_value());
    EXPECT_GT(bounds->bottom - bounds->top, 2 * (bounds->right - bounds->left));
  }
}

TEST_F(UsdRenderExecutableTest, LayersBeyondTheModelsFolderComeFromTheAssetDirectories) {
  // The composition test assets name layers in their parent folder; given the kit's root as
  // asset directory, the whole scene is drawn, else the missing layer is named in a warning.
  const stdfs::path kit =
      stdfs::path(ORVANEL_FIXTURES_DIR) / "usd-real/test_assets/foundation/stage_composition";
  const std::string missingParent =
      "orvanel-render: warning [usd.layer-unavailable]: The layer ../_parent_stage.usda that ";
  const std::string hint =
      " names was not found in the model's folder or the asset directories and was left out; "
      "the folder that holds it can be given with --asset-dir.\n";
  struct Case {
    const char* model;
    bool withKit;
    std::string standardError;
    bool drawn;
  };
  const Case cases[] = {
      {"subLayer/sublayer_parent_folder.usda", true, "", true},
      {"references/reference_parent_folder.usda", true, "", true},
      {"payload/payload_parent_folder.usda", true, "", true},
      {"subLayer/sublayer_child_folder.usda", false, "", true},
      {"subLayer/sublayer_parent_folder.usda", false,
       missingParent + "sublayer_parent_folder.usda" + hint, false},
      {"payload/payload_parent_folder.usda", false,
       missingParent + "payload_parent_folder.usda" + hint, false},
      {"references/reference_invalid.usda", true,
       "orvanel-render: warning [usd.layer-unavailable]: The layer file_does_not_exist.usda that "
       "reference_invalid.usda" +
           hint,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + (c.withKit ? " with the kit" : ""));
    const stdfs::path output = root() / "layers.png";
    stdfs::remove(output);
    std::vector<std::string> arguments{
        (kit / c.model).string(), "--output", output.string(), "--width", "128", "--height", "128"};
    if (c.withKit) {
      arguments.insert(arguments.end(), {"--asset-dir", kit.string()});
    }
    const ExecutableRun result = run(arguments);
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    // A stage left with nothing to draw says so after naming the missing layer.
    EXPECT_EQ(result.standardError,
              c.standardError + (c.drawn ? ""
                                         : "orvanel-render: warning [usd.nothing-drawn]: The "
                                           "stage holds no geometry that is drawn: the "
                                           "picture is empty.\n"));
    EXPECT_EQ(testing::boundsOfPixelsUnlike(testing::readPng(output), kClear).has_value(), c.drawn);
  }
}

TEST_F(UsdRenderExecutableTest, ALayerWhoseStagedCopyWasReplacedIsNotOpened) {
  // The model's part.usda and the asset directory's part.usda land on the same staged path; the
  // model's reference means its own file, which is gone, never the other one.
  stdfs::create_directories(root() / "model");
  stdfs::create_directories(root() / "kit");
  const stdfs::path model =
      write("model/scene.usda", "#usda 1.0\ndef Xform \"World\" (references = @part.usda@) {}\n");
  write("model/part.usda", "#usda 1.0\n(\n defaultPrim = \"P\"\n)\ndef Cube \"P\" {}\n");
  write("kit/part.usda", "#usda 1.0\n(\n defaultPrim = \"P\"\n)\ndef Sphere \"P\" {}\n");
  const stdfs::path output = root() / "replaced.png";
  const ExecutableRun result =
      run({model.string(), "--output", output.string(), "--asset-dir", (root() / "kit").string()});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardError,
            "orvanel-render: warning [usd.layer-unavailable]: The layer part.usda that "
            "scene.usda names could not be read (a file of the same path from another folder "
            "took its place in the import directory); it was left out.\n"
            "orvanel-render: warning [usd.nothing-drawn]: The stage holds no geometry that is "
            "drawn: the picture is empty.\n");
}

TEST_F(UsdRenderExecutableTest, PointsAndCurvesAloneAreDrawnAndPrimsNotDrawnAreNamed) {
  const stdfs::path model = write("sketch.usda", R"(#usda 1.0
def Points "Dots"
{
    point3f[] points = [(0, 0, 0), (1, 1, 0)]
    float[] widths = [0.2, 0.2]
}
def BasisCurves "Stroke"
{
    uniform token type = "linear"
    int[] curveVertexCounts = [2]
    point3f[] points = [(0, 1, 0), (1, 0, 0)]
}
def NurbsPatch "Patch" {}
)");
  const stdfs::path output = root() / "sketch.png";
  const ExecutableRun result = run({model.string(), "--output", output.string()});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_NE(result.standardError.find("orvanel-render: warning [usd.prim-unsupported]: NurbsPatch "
                                      "prims are not drawn (1, at /Patch).\n"),
            std::string::npos)
      << result.standardError;
  const auto drawn = testing::boundsOfPixelsUnlike(testing::readPng(output), kClear);
  ASSERT_TRUE(drawn.has_value());
  // Both dots and the stroke between them: the drawing spans the picture's middle.
  EXPECT_GT(drawn->right - drawn->left, 100);
  EXPECT_GT(drawn->bottom - drawn->top, 100);
}

TEST_F(UsdRenderExecutableTest, ListPartsRefusesUsdModelsAsOtherFormatsWithoutParts) {
  const stdfs::path model = write("post.usda", tallBox("Y", "(1, 1, 1)"));
  const ExecutableRun result = run({model.string(), "--list-parts"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_NE(result.standardError.find(
                "Explicit part poses require a hierarchy-preserving FBX or GLB model; got USDA."),
            std::string::npos)
      << result.standardError;
}

TEST_F(UsdRenderExecutableTest, DamagedFilesExitWithAClearError) {
  const std::pair<const char*, std::string> cases[] = {
      {"broken.usda", "#usda 1.0\ndef Xform \"A\" {\n"},
      {"noise.usdc", "PXR-USDC\x01\x02"},
      {"empty.usdz", "PK\x03\x04 not really a package"},
      {"text.usd", "hello"},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const stdfs::path model = write(name, bytes);
    const stdfs::path output = root() / "out.png";
    const ExecutableRun result = run({model.string(), "--output", output.string()});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(
        result.standardError.find(std::string("The USD file ") + name + " could not be loaded: "),
        std::string::npos)
        << result.standardError;
    EXPECT_FALSE(stdfs::exists(output));
  }
}

}  // namespace
}  // namespace orvanel
