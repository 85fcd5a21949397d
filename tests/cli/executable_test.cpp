// The built orvanel-render run as a user runs it: standard output, standard error and exit status.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "cli/command_line_run.h"
#include "cli/usage_text.h"
#include "platform/fs/owned_directory.h"
#include "platform/text/utf8.h"
#include "support/executable_run.h"

namespace orvanel {
namespace {

using testing::ExecutableRun;
using testing::ExecutableRunOptions;
using testing::runExecutable;

// Runs the built executable as a child process in its own temporary folder, so relative arguments
// resolve against that folder.
class ExecutableTest : public ::testing::Test {
 protected:
  ExecutableRun run(const std::vector<std::string>& arguments) {
    ExecutableRunOptions options;
    options.workingDirectory = folder();
    // Bounds each run; a hung child is reported through ExecutableRun::timedOut instead of
    // stalling the suite.
    options.timeout = std::chrono::seconds(20);
    return runExecutable(ORVANEL_EXECUTABLE, arguments, options);
  }

  // The folder the runs work in, as the child's getcwd reports it.
  std::filesystem::path folder() const { return std::filesystem::canonical(folder_.path()); }

  // Returns the bare name, not a full path, so the argument stays relative and exercises
  // resolution against the child's working directory.
  std::string file(const std::string& name, const std::string& bytes = "x") {
    std::ofstream(folder() / name, std::ios::binary) << bytes;
    return name;
  }

  // Built on the canonical folder, so it matches the absolute paths the program prints for
  // relative arguments.
  std::string absolute(const std::string& name) const { return (folder() / name).string(); }

  // Expects exit status 1, empty standard output and standard error exactly equal to
  // errorPrint(message).
  void expectFailure(const std::vector<std::string>& arguments, const std::string& message) {
    const ExecutableRun result = run(arguments);
    std::string joined;
    for (const std::string& argument : arguments)
      joined += "[" + argument + "]";
    EXPECT_FALSE(result.timedOut) << joined;
    EXPECT_EQ(result.exitStatus, 1) << joined;
    EXPECT_EQ(result.standardOutput, "") << joined;
    EXPECT_EQ(result.standardError, errorPrint(message)) << joined;
  }

  fs::OwnedDirectory folder_ = fs::OwnedDirectory::createTemporary("orvanel-cli-executable-");
};

TEST_F(ExecutableTest, VersionLine) {
  const ExecutableRun result = run({"--version"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, "orvanel-render 1.2 (10)\n");
  EXPECT_EQ(result.standardError, "");
}

TEST_F(ExecutableTest, HelpPrintsTheUsageBytes) {
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"--help", "--version"}, {"model.fbx", "--output", "-h"}}) {
    const ExecutableRun result = run(arguments);
    EXPECT_EQ(result.exitStatus, 0);
    // Pins the exact byte count of the usage text plus its trailing line feed, so any change to
    // the help text shows up here.
    EXPECT_EQ(result.standardOutput.size(), 1925u);
    EXPECT_EQ(result.standardOutput, usageText() + "\n");
    EXPECT_EQ(result.standardError, "");
  }
}

TEST_F(ExecutableTest, ErrorsEndWithMessageUsageAndStatusOne) {
  file("model.fbx");
  expectFailure({}, "Missing input model path.");
  expectFailure({"--version", "--version"}, "Unknown option '--version'.");
  // Even after a model path, --version is not accepted; only the bare form in the list above
  // prints the version.
  expectFailure({"model.fbx", "--version"}, "Unknown option '--version'.");
  // An unrecognised single-dash word is not rejected as an option; it is counted as a second input
  // path.
  expectFailure({"model.fbx", "-x"}, "Only one input model path is supported.");
  expectFailure({"model.fbx", "--output"}, "Missing value for --output.");
  // The message quotes the text as typed ("+0"), not the parsed number 0.
  expectFailure({"model.fbx", "--width", "+0"}, "Invalid width '+0'. Use a positive integer.");
  expectFailure({"model.fbx", "--surface", "wire"},
                "Invalid surface 'wire'. Use textured, untextured, transparent, or mesh.");
  expectFailure({"model.fbx", "--list-parts", "--show-pivot"},
                "--list-parts cannot be combined with --show-pivot.");
  // "id:" has an empty ID after the prefix, and the message quotes that empty ID as ''.
  expectFailure({"model.fbx", "--output", "a.png", "--rotate-part", "id:", "x=1"},
                "Invalid source node ID ''. Use fbx:<number> or gltf:<number>.");
  expectFailure({"model.fbx", "--output", "a.png", "--rotate-part", "Arm", "x"},
                "Invalid axis specification 'x'. Use comma-separated x=<degrees>, y=<degrees>, "
                "and/or z=<degrees>.");
  // Relative paths appear absolute, against the working directory.
  expectFailure({"gone.fbx", "--output", "a.png"},
                "Input model not found: " + absolute("gone.fbx"));
  // Like the model path, a relative preset path is reported as an absolute path.
  expectFailure({"model.fbx", "--output", "a.png", "--camera-preset", "p.json"},
                "Camera preset not found: " + absolute("p.json"));
}

TEST_F(ExecutableTest, AValidRequestReachesTheRenderService) {
  // An empty FBX file passes the command line and fails in the model loader.
  file("model.fbx");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"model.fbx", "--output", "render.png"},
        std::vector<std::string>{"model.fbx", "--list-parts"}}) {
    const ExecutableRun result = run(arguments);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "");
    // rfind(prefix, 0) == 0 tests whether standard error starts with the program's prefix.
    EXPECT_EQ(result.standardError.rfind("orvanel-render: ", 0), 0u) << result.standardError;
    // The failure must come from loading the model, showing that the request got past the command
    // line to a working render service.
    EXPECT_EQ(result.standardError.find("Rendering is not available"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder() / "render.png"));
  }
}

TEST_F(ExecutableTest, FifoDocumentsAreRefusedWithoutBlocking) {
  file("model.fbx");
  // Opening a FIFO for reading blocks until a writer appears, so a program that opened these would
  // hang until the 20-second timeout.
  ASSERT_EQ(mkfifo(absolute("preset.json").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(absolute("poses.json").c_str(), 0600), 0);

  // The preset FIFO is rejected with a camera-preset error, while the pose-file FIFO below is
  // rejected by a regular-file check.
  const ExecutableRun preset =
      run({"model.fbx", "--output", "a.png", "--camera-preset", "preset.json"});
  EXPECT_FALSE(preset.timedOut);
  EXPECT_EQ(preset.exitStatus, 1);
  EXPECT_TRUE(preset.standardError.starts_with("orvanel-render: Invalid camera preset '" +
                                               absolute("preset.json") + "': "))
      << preset.standardError;

  expectFailure({"model.fbx", "--output-directory", "out", "--pose-file", "poses.json"},
                "Pose file must be a regular file: " + absolute("poses.json"));
}

TEST_F(ExecutableTest, AFailedWriteOfStandardOutputIsAnError) {
  ExecutableRunOptions options;
  options.timeout = std::chrono::seconds(20);
  // The shell execs the program with standard output pointed at /dev/full, where every write
  // fails, so the status is the program's own.
  const ExecutableRun result = runExecutable(
      "/bin/sh", {"-c", std::string("exec '") + ORVANEL_EXECUTABLE + "' --version >/dev/full"},
      options);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_TRUE(result.standardError.starts_with("orvanel-render: ")) << result.standardError;
}

TEST_F(ExecutableTest, ErrorsAreValidUtf8WhateverTheFileHolds) {
  // The JSON parser quotes the bytes it read last; here they are not UTF-8.
  file("poses.json", "{\"version\": \xFF\xFE}");
  const ExecutableRun result = run({"model.fbx", "--output", "a.png", "--pose-file", "poses.json"});
  EXPECT_EQ(result.exitStatus, 1);
  // The raw 0xFF byte from the file must not reach standard error.
  EXPECT_EQ(result.standardError.find('\xFF'), std::string::npos) << result.standardError;
  // The output must come back unchanged from text::validUtf8, so it is accepted as valid UTF-8.
  EXPECT_EQ(text::validUtf8(result.standardError), result.standardError);
}

TEST_F(ExecutableTest, ARemovedWorkingDirectoryGivesASentence) {
  std::filesystem::create_directory(folder() / "gone");
  ExecutableRunOptions options;
  options.workingDirectory = folder();
  // The shell enters "gone", removes it, then execs the program (passed as $0) inside a working
  // directory that no longer exists.
  const ExecutableRun result =
      runExecutable("/bin/sh",
                    {"-c", "cd gone && rmdir ../gone && exec \"$0\" model.glb --output a.png",
                     ORVANEL_EXECUTABLE},
                    options);
  // The relative model.glb cannot be resolved, and the message names that path.
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError.rfind("orvanel-render: The working directory cannot be "
                                       "determined, so the relative path 'model.glb' cannot be "
                                       "used.\n",
                                       0),
            0u)
      << result.standardError;
}

}  // namespace
}  // namespace orvanel
