/*
 * Runs runCommandLine in-process and checks the CommandLineOutcome it returns: exit status,
 * captured standard output and error description. The fixture passes a factory lambda that counts
 * each service it builds and returns a RecordingRenderService, which writes the request it
 * receives into the fixture's received_. Diagnostics and standard output go to sinks that discard
 * them. Tests can therefore check whether parsing reached the service at all and what request it
 * got. model() writes a one-byte file into the fixture's temporary folder so that a real path
 * exists.
 */
#include "cli/command_line_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <new>
#include <optional>

#include "cli/usage_text.h"
#include "platform/error/error.h"
#include "platform/fs/owned_directory.h"

namespace orvanel {
namespace {

// Records the request it is given and fails with `failure` when one is set.
class RecordingRenderService : public ModelImageRenderService {
 public:
  // Holds `received` by reference, so each service the factory builds writes into the same fixture
  // member, and the test can read the request after the service is gone.
  RecordingRenderService(std::optional<ModelRenderRequest>& received,
                         std::optional<std::string> failure)
      : received_(received), failure_(std::move(failure)) {}

  void render(const ModelRenderRequest& request, RenderDiagnosticsSink&,
              RenderStandardOutput&) override {
    // The request is stored before any throw, so a failing render still leaves the request visible
    // to the test.
    received_ = request;
    if (failure_) {
      // runCommandLine is expected to turn this into exit status 1, with this exact text as
      // errorDescription.
      throw Error(*failure_);
    }
  }

 private:
  // A reference into the fixture; the fixture must outlive every service built from it.
  std::optional<ModelRenderRequest>& received_;
  std::optional<std::string> failure_;
};

class IgnoredDiagnostics : public RenderDiagnosticsSink {
 public:
  void write(const std::vector<ModelLoadDiagnostic>&) noexcept override {}
};

class IgnoredStandardOutput : public RenderStandardOutput {
 public:
  void write(std::string_view) override {}
};

class CommandLineRunTest : public ::testing::Test {
 protected:
  // Each call builds services only through this factory, so servicesMade_ shows whether a command
  // line got as far as rendering.
  CommandLineOutcome run(const std::vector<std::string>& arguments,
                         std::optional<std::string> failure = std::nullopt) {
    return runCommandLine(
        arguments,
        [&, failure] {
          ++servicesMade_;
          // `failure` is captured by value, so the lambda still holds it after run's parameter is
          // gone.
          return std::make_unique<RecordingRenderService>(received_, failure);
        },
        diagnostics_, standardOutput_);
  }

  std::string model() {
    const auto path = folder_.path() / "model.fbx";
    // The file only has to exist; its single byte "x" is never loaded, because the recording
    // service does nothing with the path.
    std::ofstream(path) << "x";
    return path.string();
  }

  // gtest builds a new fixture for each test, so each test gets a fresh folder and a fresh count.
  fs::OwnedDirectory folder_ = fs::OwnedDirectory::createTemporary("orvanel-cli-run-");
  IgnoredDiagnostics diagnostics_;
  IgnoredStandardOutput standardOutput_;
  std::optional<ModelRenderRequest> received_;
  int servicesMade_ = 0;
};

TEST_F(CommandLineRunTest, ErrorPrintIsMessageEmptyLineUsageAndLineFeed) {
  EXPECT_EQ(errorPrint("Missing input model path."),
            "orvanel-render: Missing input model path.\n\n" + usageText() + "\n");
}

TEST_F(CommandLineRunTest, VersionOnlyAsTheWholeArgumentList) {
  const CommandLineOutcome version = run({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.standardOutput, "orvanel-render 1.2 (10)\n");
  EXPECT_EQ(version.errorDescription, std::nullopt);

  // --version counts only when it is the entire list; a second copy is reported as an unknown
  // option and nothing is printed.
  const CommandLineOutcome twice = run({"--version", "--version"});
  EXPECT_EQ(twice.exitStatus, 1);
  EXPECT_EQ(twice.standardOutput, "");
  EXPECT_EQ(twice.errorDescription, "Unknown option '--version'.");
}

// Help wins even after an unknown option or a bad width, and "-h" after "--output" is taken as
// help, not as the output value.
TEST_F(CommandLineRunTest, HelpAnywhereWins) {
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--help"},
                                             {"-h"},
                                             {"--help", "--version"},
                                             {"model.fbx", "--output", "-h"},
                                             {"--bogus", "--width", "0", "--help"}}) {
    const CommandLineOutcome help = run(arguments);
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.standardOutput, usageText() + "\n");
    EXPECT_EQ(help.errorDescription, std::nullopt);
  }
  // Not one of the five help runs built a render service.
  EXPECT_EQ(servicesMade_, 0);
}

TEST_F(CommandLineRunTest, AValidRequestReachesTheService) {
  const std::string path = model();
  const CommandLineOutcome outcome = run({path, "--list-parts"});
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(outcome.standardOutput, "");
  EXPECT_EQ(outcome.errorDescription, std::nullopt);
  EXPECT_EQ(servicesMade_, 1);
  ASSERT_TRUE(received_);
  EXPECT_EQ(received_->modelPath, path);
  // --list-parts selects the parts-list destination, with no output file.
  EXPECT_EQ(received_->destination, ModelRenderDestination::partsList());
}

TEST_F(CommandLineRunTest, RenderErrorsAndParseErrorsEndWithTheErrorPrint) {
  const CommandLineOutcome failed =
      run({model(), "--list-parts"}, "The model could not be loaded.");
  EXPECT_EQ(failed.exitStatus, 1);
  EXPECT_EQ(failed.standardOutput, "");
  EXPECT_EQ(failed.errorDescription, "The model could not be loaded.");

  const CommandLineOutcome empty = run({});
  EXPECT_EQ(empty.exitStatus, 1);
  EXPECT_EQ(empty.errorDescription, "Missing input model path.");
  // Still 1 from the failing render above: the empty list stops at "Missing input model path."
  // before the factory is called.
  EXPECT_EQ(servicesMade_, 1);  // no service for a command line that fails before rendering
}

class ExhaustedRenderService : public ModelImageRenderService {
 public:
  void render(const ModelRenderRequest&, RenderDiagnosticsSink&, RenderStandardOutput&) override {
    throw std::bad_alloc();
  }
};

// A std::bad_alloc from the service must come out as a readable sentence, not as the exception's
// what() text.
TEST_F(CommandLineRunTest, RunningOutOfMemoryIsASentenceNotTheLibrarysName) {
  const CommandLineOutcome failed = runCommandLine(
      {model(), "--list-parts"}, [] { return std::make_unique<ExhaustedRenderService>(); },
      diagnostics_, standardOutput_);
  EXPECT_EQ(failed.exitStatus, 1);
  EXPECT_EQ(failed.errorDescription, "Not enough memory to complete the render.");
}

}  // namespace
}  // namespace orvanel
