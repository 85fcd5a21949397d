// A single view from the automatic camera that shows only part of the model says so: the
// picture is written, with one warning on standard error.
#include "render/partly_outside_warning.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../tools/hinged_box_glb.h"
#include "support/executable_run.h"
#include "support/gltf_document_builder.h"
#include "support/picture_warning_run.h"
#include "support/temporary_test_directory.h"

namespace orvanel {
namespace {

namespace stdfs = std::filesystem;
using testing::GltfDocumentBuilder;

TEST(PartlyOutsideWarningTest, ACoveredPixelOnAnyEdgeReachesIt) {
  const struct {
    const char* name;
    int x;
    int y;
    bool reaches;
  } cases[] = {
      {"inside", 2, 2, false}, {"left", 0, 2, true},   {"right", 4, 1, true},
      {"top", 3, 0, true},     {"bottom", 1, 3, true}, {"corner", 4, 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    image::RgbaImage view(5, 4);
    view.pixel(c.x, c.y)[3] = 1;
    EXPECT_EQ(reachesEdge(view), c.reaches);
  }
  EXPECT_FALSE(reachesEdge(image::RgbaImage(5, 4)));
  EXPECT_FALSE(reachesEdge(image::RgbaImage()));
}

// A unit square in the z = 0 plane facing the fitted camera.
std::string square() {
  GltfDocumentBuilder builder;
  const int positions =
      builder.addFloats({-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0}, "VEC3");
  builder.setScene({builder.addNode(
      {{"mesh", builder.addMesh(positions, builder.addIndices({0, 1, 2, 0, 2, 3}))}})});
  return builder.glb();
}

// A strip one unit wide and forty deep along the line of sight, facing up: the automatic
// camera frames its width and height at its centre, so its near end comes past the camera.
std::string deepStrip() {
  GltfDocumentBuilder builder;
  const int positions =
      builder.addFloats({-0.5f, 0, 20, 0.5f, 0, 20, 0.5f, 0, -20, -0.5f, 0, -20}, "VEC3");
  builder.setScene({builder.addNode(
      {{"name", "Strip"},
       {"mesh", builder.addMesh(positions, builder.addIndices({0, 1, 2, 0, 2, 3}))}})});
  return builder.glb();
}

TEST(PartlyOutsideWarningTest, OnlyAutomaticSingleViewsReachingTheEdgeAreWarnedOf) {
  const std::string advice =
      " A contact sheet (--layout contact-6) or a camera of your own (--camera-position, "
      "--camera-preset) can show all of it.\n";
  const std::string warning =
      "orvanel-render: warning [render.partly-outside]: The picture shows only part of the "
      "model: parts of it near the automatic camera reach past the edge of the picture." +
      advice;
  const std::string twoPoses =
      "orvanel-render: warning [render.partly-outside]: The pictures of 2 poses (the first "
      "'first') show only part of the model: parts of it near the automatic camera reach past "
      "the edges of the pictures." +
      advice;
  const std::vector<std::uint8_t> hingedBoxBytes = examples::makeHingedBoxGlb();
  const std::string hingedBox(hingedBoxBytes.begin(), hingedBoxBytes.end());
  const struct {
    const char* name;
    std::string model;
    // After the model; "POSES" is a file of two poses of the strip, "OUT" the output folder.
    std::vector<std::string> options;
    std::string standardError;
  } cases[] = {
      {"square", square(), {}, ""},
      {"deep strip", deepStrip(), {}, warning},
      {"deep strip, contact sheet", deepStrip(), {"--layout", "contact-6"}, ""},
      {"deep strip, own camera", deepStrip(), {"--camera-position", "0,3,25"}, ""},
      // A posed single view is judged as the plain one, whatever places its parts.
      {"deep strip, posed", deepStrip(), {"--rotate-part", "Strip", "y=0"}, warning},
      {"deep strip, posed, own camera",
       deepStrip(),
       {"--rotate-part", "Strip", "y=0", "--camera-position", "0,3,25"},
       ""},
      {"deep strip, posed contact sheet",
       deepStrip(),
       {"--rotate-part", "Strip", "y=0", "--layout", "contact-6", "--width", "384", "--height",
        "256"},
       ""},
      {"deep strip, two poses",
       deepStrip(),
       {"--pose-file", "POSES", "--width", "256", "--height", "128"},
       twoPoses},
      {"deep strip, pose series",
       deepStrip(),
       {"--pose-file", "POSES", "--output-directory", "OUT", "--tile-width", "128", "--tile-height",
        "128"},
       twoPoses},
      // Tall and narrow, the hinged box's near corners reach past the sides.
      {"hinged box, 128 by 2048", hingedBox, {"--width", "128", "--height", "2048"}, warning},
      {"hinged box, 128 by 2048, posed",
       hingedBox,
       {"--width", "128", "--height", "2048", "--rotate-part", "DoorPivot", "y=0"},
       warning},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::PictureWarningRun result = testing::runForPictureWarnings(
        ORVANEL_EXECUTABLE, "model.glb", c.model, c.options, "Strip");
    const testing::ExecutableRun& run = result.run;
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_TRUE(result.outputWritten);
    EXPECT_EQ(run.standardError, c.standardError) << run.standardError;
  }
}

}  // namespace
}  // namespace orvanel
