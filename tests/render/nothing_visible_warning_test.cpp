// Runs the built executable on small models whose picture shows nothing, and on one whose
// picture shows it: an empty picture is still written, with one warning on standard error that
// says why.
#include "render/nothing_visible_warning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/executable_run.h"
#include "support/gltf_document_builder.h"
#include "support/picture_warning_run.h"
#include "support/temporary_test_directory.h"

namespace orvanel {
namespace {

namespace stdfs = std::filesystem;
using testing::GltfDocumentBuilder;

// A unit square in the z = 0 plane whose front faces +Z (toward the fitted camera), or -Z.
std::string square(bool facingCamera) {
  GltfDocumentBuilder builder;
  const int positions =
      builder.addFloats({-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0}, "VEC3");
  const int indices = facingCamera ? builder.addIndices({0, 1, 2, 0, 2, 3})
                                   : builder.addIndices({0, 2, 1, 0, 3, 2});
  builder.setScene(
      {builder.addNode({{"name", "Square"}, {"mesh", builder.addMesh(positions, indices)}})});
  return builder.glb();
}

// A triangle at the origin and another 1e20 away: the camera that frames both sees neither.
std::string farApart() {
  GltfDocumentBuilder builder;
  const int mesh = builder.addTriangleMesh();
  builder.setScene({builder.addNode({{"mesh", mesh}}),
                    builder.addNode({{"mesh", mesh}, {"translation", {1e20, 0, 0}}})});
  return builder.glb();
}

// A unit triangle 1e10 + 600 from the origin along x (or -x), where single precision has a step
// of 1024: the camera framing it is placed 424 away from it.
std::string farOut(double direction = 1) {
  GltfDocumentBuilder builder;
  const int mesh = builder.addTriangleMesh();
  builder.setScene(
      {builder.addNode({{"mesh", mesh}, {"translation", {direction * (1e10 + 600), 0, 0}}})});
  return builder.glb();
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(NothingVisibleWarningTest, AnEmptyPictureIsWrittenWithOneWarningSayingWhy) {
  const std::string turnedAway =
      "the faces in view are turned away from the camera, and their single-sided materials do "
      "not draw their backs.";
  const struct {
    const char* name;
    std::string model;
    // After the model; "POSES" is a file of two poses of the square, "OUT" the output folder.
    std::vector<std::string> options;
    // Empty when the picture shows the model.
    std::string warning;
  } cases[] = {
      {"front.glb", square(true), {}, ""},
      // A stage without geometry has its reader's warning alone.
      {"empty.usda", "#usda 1.0\ndef Xform \"Empty\" {}\n", {}, ""},
      {"front.glb", square(true), {"--layout", "contact-4"}, ""},
      {"back.glb", square(false), {}, "The picture shows nothing of the model: " + turnedAway},
      // The views of a contact sheet draw both sides of every face.
      {"back.glb", square(false), {"--layout", "contact-4"}, ""},
      {"front.glb",
       square(true),
       {"--camera-position", "0,0,5", "--camera-target", "0,0,10"},
       "The picture shows nothing of the model: the model lies outside the camera's view."},
      {"front.glb",
       square(true),
       {"--camera-position", "5,0,0", "--camera-target", "0,0,0"},
       "The picture shows nothing of the model: the faces in view are seen edge-on or have no "
       "area."},
      {"far.glb",
       farApart(),
       {},
       "The picture shows nothing of the model: its coordinates reach 1e+20, too far out to be "
       "drawn."},
      {"far-out.glb",
       farOut(),
       {},
       "The picture shows nothing of the model: its coordinates reach 1e+10, too far out to be "
       "drawn."},
      {"far-out-negative.glb",
       farOut(-1),
       {},
       "The picture shows nothing of the model: its coordinates reach 1e+10, too far out to be "
       "drawn."},
      {"far.glb",
       farApart(),
       {"--layout", "contact-6"},
       "The contact sheet shows nothing of the model in any view: its coordinates reach 1e+20, "
       "too far out to be drawn."},
      // Posed pictures are judged as plain ones; one pose speaks of the picture as a single
      // view does, several name the poses.
      {"front.glb", square(true), {"--rotate-part", "Square", "y=0"}, ""},
      {"back.glb",
       square(false),
       {"--rotate-part", "Square", "y=0"},
       "The picture shows nothing of the model: " + turnedAway},
      {"back.glb",
       square(false),
       {"--pose-file", "POSES", "--width", "256"},
       "The pictures of 2 poses (the first 'first') show nothing of the model: " + turnedAway},
      {"back.glb",
       square(false),
       {"--pose-file", "POSES", "--layout", "contact-4", "--output-directory", "OUT",
        "--tile-width", "128", "--tile-height", "128"},
       ""},
      {"back.glb",
       square(false),
       {"--pose-file", "POSES", "--output-directory", "OUT", "--tile-width", "128", "--tile-height",
        "128"},
       "The pictures of 2 poses (the first 'first') show nothing of the model: " + turnedAway},
  };
  for (const auto& c : cases) {
    std::string trace = c.name;
    for (const std::string& option : c.options) {
      trace += " " + option;
    }
    SCOPED_TRACE(trace);
    const testing::PictureWarningRun result =
        testing::runForPictureWarnings(ORVANEL_EXECUTABLE, c.name, c.model, c.options, "Square");
    const testing::ExecutableRun& run = result.run;
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_TRUE(result.outputWritten);
    if (c.warning.empty()) {
      EXPECT_EQ(run.standardError.find("render.nothing-visible"), std::string::npos)
          << run.standardError;
    } else {
      EXPECT_EQ(occurrences(run.standardError, "[render.nothing-visible]"), 1u)
          << run.standardError;
      EXPECT_NE(
          run.standardError.find("orvanel-render: warning [render.nothing-visible]: " + c.warning),
          std::string::npos)
          << run.standardError;
    }
  }
}

// A view covers the pixels its alpha covers, whatever their colour: exactly black or exactly blue
// (nothing in red and green) is drawn, colour without alpha is not.
TEST(NothingVisibleWarningTest, CoverageIsJudgedByAlphaWhateverTheColour) {
  const struct {
    const char* label;
    std::array<std::uint8_t, 4> pixel;
    bool covered;
  } cases[] = {
      {"clear", {0, 0, 0, 0}, false},
      {"black", {0, 0, 0, 255}, true},
      {"blue", {0, 0, 255, 255}, true},
      {"faint", {0, 0, 0, 1}, true},
      {"colour without alpha", {255, 255, 255, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    image::RgbaImage view(3, 2);
    std::copy(c.pixel.begin(), c.pixel.end(), view.pixel(2, 1));
    EXPECT_EQ(coversAnyPixel(view), c.covered);
  }
}

}  // namespace
}  // namespace orvanel
