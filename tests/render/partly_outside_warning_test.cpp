// A single view from the automatic camera that shows only part of the model says so: the
// picture is written, with one warning on standard error.
#include "render/partly_outside_warning.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/executable_run.h"
#include "support/gltf_document_builder.h"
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
      {{"mesh", builder.addMesh(positions, builder.addIndices({0, 1, 2, 0, 2, 3}))}})});
  return builder.glb();
}

TEST(PartlyOutsideWarningTest, OnlyAnAutomaticSingleViewReachingTheEdgeIsWarnedOf) {
  const std::string warning =
      "orvanel-render: warning [render.partly-outside]: The picture shows only part of the "
      "model: parts of it near the automatic camera reach past the edge of the picture. A "
      "contact sheet (--layout contact-6) or a camera of your own (--camera-position, "
      "--camera-preset) can show all of it.\n";
  const struct {
    const char* name;
    std::string model;
    std::vector<std::string> options;
    bool warned;
  } cases[] = {
      {"square", square(), {}, false},
      {"deep strip", deepStrip(), {}, true},
      {"deep strip, contact sheet", deepStrip(), {"--layout", "contact-6"}, false},
      {"deep strip, own camera", deepStrip(), {"--camera-position", "0,3,25"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TemporaryTestDirectory dir;
    const stdfs::path model = dir.writeFile("model.glb", c.model);
    const stdfs::path output = dir.path() / "out.png";
    testing::ExecutableRunOptions options;
    options.environment = {{"TMPDIR", dir.makeFolder("tmp").string()}};
    std::vector<std::string> arguments = {
        model.string(), "--output", output.string(), "--width", "96", "--height", "96"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const testing::ExecutableRun run =
        testing::runExecutable(ORVANEL_EXECUTABLE, arguments, options);
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_TRUE(stdfs::exists(output));
    EXPECT_EQ(run.standardError, c.warned ? warning : "") << run.standardError;
  }
}

}  // namespace
}  // namespace orvanel
