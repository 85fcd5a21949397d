// Runs the built executable where staging the model's folder meets a failing disk: a resource
// that cannot be copied is a warning, never silence, and no partial copy is left to be read.

#include <gtest/gtest.h>

#include <string>

#include "support/executable_run.h"
#include "support/temporary_test_directory.h"

namespace orvanel {
namespace {

namespace stdfs = std::filesystem;
using testing::ExecutableRun;

TEST(StagingExecutableTest, AResourceThatCannotBeCopiedIsAWarning) {
  testing::TemporaryTestDirectory dir;
  dir.makeFolder("tmp");
  const stdfs::path model = dir.writeFile(
      "src/model.stl",
      "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
      "endloop\nendfacet\nendsolid t\n");
  const stdfs::path unused = dir.writeFile("src/unused.png", std::string(256 * 1024, 'p'));
  const stdfs::path output = dir.path() / "out.png";

  // The model and the picture fit in the file-size limit, the unused texture does not.
  testing::ExecutableRunOptions options;
  options.environment = {{"TMPDIR", (dir.path() / "tmp").string()}};
  options.fileSizeLimit = 64 * 1024;
  const ExecutableRun result = testing::runExecutable(
      ORVANEL_EXECUTABLE,
      {model.string(), "--output", output.string(), "--width", "64", "--height", "64"}, options);

  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardError,
            "orvanel-render: warning [resource.copy-failed]: A resource file could not be "
            "imported.\n");
  EXPECT_TRUE(stdfs::exists(output));
  EXPECT_TRUE(stdfs::is_empty(dir.path() / "tmp" / "Orvanel3DRender"));
}

}  // namespace
}  // namespace orvanel
