// Runs the built executable under address-space limits from too small to start the program's
// work to ample: every run ends with a clear sentence or a picture, never by a signal, and
// leaves no import folder behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/example_model_file.h"
#include "support/executable_run.h"
#include "support/temporary_test_directory.h"

namespace orvanel {
namespace {

namespace stdfs = std::filesystem;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

bool endsWithAClearShortage(const std::string& standardError) {
  return standardError.rfind("orvanel-render: Not enough memory to complete the render.\n", 0) ==
             0 ||
         (standardError.rfind("orvanel-render: ", 0) == 0 &&
          standardError.find("Not enough memory to load the model.") < standardError.find('\n'));
}

TEST(LowMemoryRenderTest, ShortOfAddressSpaceARunEndsWithASentenceNeverASignal) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limits leave";
#endif
  testing::TemporaryTestDirectory dir;
  const stdfs::path model = testing::writeHingedBoxGlb(dir.path());
  const stdfs::path tmp = dir.makeFolder("tmp");
  const stdfs::path output = dir.path() / "out.png";
  // Too little room for staging and loading first. Then, where the room runs out part-way
  // through the driver's start-up (its threads take 8 MiB of stack each), the driver crashes
  // instead of failing: in windows a few MiB wide, every 8 MiB, from about 240 MiB on; steps of
  // 2 MiB meet each window. The last limit leaves room to render.
  std::vector<std::uint64_t> limits = {96 * kMiB, 128 * kMiB, 160 * kMiB, 192 * kMiB};
  for (std::uint64_t limit = 224 * kMiB; limit <= 416 * kMiB; limit += 2 * kMiB) {
    limits.push_back(limit);
  }
  limits.push_back(4096 * kMiB);
  for (const std::uint64_t limit : limits) {
    SCOPED_TRACE(std::to_string(limit / kMiB) + " MiB");
    testing::ExecutableRunOptions options;
    options.environment = {{"TMPDIR", tmp.string()}};
    options.addressSpaceLimit = limit;
    const testing::ExecutableRun run = testing::runExecutable(
        ORVANEL_EXECUTABLE,
        {model.string(), "--output", output.string(), "--width", "64", "--height", "64"}, options);
    ASSERT_FALSE(run.timedOut);
    ASSERT_LT(run.exitStatus, 128) << "ended by signal " << run.exitStatus - 128;
    if (run.exitStatus == 0) {
      EXPECT_TRUE(stdfs::exists(output));
      stdfs::remove(output);
    } else {
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_TRUE(endsWithAClearShortage(run.standardError)) << run.standardError;
      EXPECT_FALSE(stdfs::exists(output));
    }
    const stdfs::path imports = tmp / "Orvanel3DRender";
    EXPECT_TRUE(!stdfs::exists(imports) || stdfs::is_empty(imports));
    if (limit == limits.back()) {
      EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    }
  }
}

TEST(LowMemoryRenderTest, ADriverThatCannotBeFoundIsAMissingDeviceNotAShortage) {
  testing::TemporaryTestDirectory dir;
  const stdfs::path model = testing::writeHingedBoxGlb(dir.path());
  const stdfs::path output = dir.path() / "out.png";
  testing::ExecutableRunOptions options;
  options.environment = {{"TMPDIR", dir.makeFolder("tmp").string()},
                         {"LIBGL_DRIVERS_PATH", (dir.path() / "no-drivers").string()}};
  const testing::ExecutableRun run = testing::runExecutable(
      ORVANEL_EXECUTABLE,
      {model.string(), "--output", output.string(), "--width", "64", "--height", "64"}, options);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.standardError.find("orvanel-render: Metal device unavailable. SceneKit offscreen "
                                   "rendering requires GPU access.\n"),
            std::string::npos)
      << run.standardError;
  EXPECT_FALSE(stdfs::exists(output));
}

}  // namespace
}  // namespace orvanel
