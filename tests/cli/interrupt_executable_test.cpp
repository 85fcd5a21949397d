// The built orvanel-render interrupted as a user or a supervisor interrupts it: SIGINT, SIGTERM
// and SIGHUP, once or repeatedly, while it loads a model and while it renders a single view.
// Every interrupted run prints nothing of its own, writes no output, leaves no import folder
// behind and then ends by the signal it was sent, so that a shell loop over many models stops
// with it. A signal the program was started with ignored stays ignored.

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/fs/owned_directory.h"
#include "support/example_model_file.h"
#include "support/executable_run.h"

namespace orvanel {
namespace {

namespace stdfs = std::filesystem;
using testing::ExecutableRun;
using testing::ExecutableRunOptions;

std::string repeated(std::string_view piece, std::size_t byteCount) {
  std::string text;
  text.reserve(byteCount + piece.size());
  while (text.size() < byteCount) {
    text += piece;
  }
  return text;
}

// A model of about `byteCount` bytes whose last bytes are faulty: a load that runs to its end
// fails with the reader's own error, so only a load stopped part-way ends silently.
struct SlowModel {
  const char* extension;
  std::function<std::string(std::size_t byteCount)> text;
  int signal;
  int repeats;  // the signal is sent this many more times while the run cleans up
};

const SlowModel kSlowModels[] = {
    {"stl",
     [](std::size_t n) {
       return "solid s\n" +
              repeated(
                  "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                  "vertex 0 1 0\nendloop\nendfacet\n",
                  n) +
              "facet normal 0 0 1\nouter loop\nvertex 0 0 0\n";  // ends inside a facet
     },
     SIGINT, 0},
    {"ply",
     [](std::size_t n) {
       const std::size_t faces = n / 8;
       return "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
              "property float z\nelement face " +
              std::to_string(faces) +
              "\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n" +
              repeated("3 0 1 2\n", (faces - 1) * 8) + "3 0 1 7\n";  // vertex 7 of 3
     },
     SIGTERM, 0},
    {"obj",
     [](std::size_t n) {
       return "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\n" + repeated("f 1//1 2//1 3//1\n", n) +
              "f 1//1 2//1 9//1\n";  // vertex 9 of 3
     },
     SIGHUP, 0},
    {"usda",
     [](std::size_t n) {
       return "#usda 1.0\ndef Mesh \"m\"\n{\n    point3f[] points = [" +
              repeated("(0, 0, 0), ", n) + "(0, 0, 0)]\n";  // the prim is never closed
     },
     SIGINT, 2},
    {"fbx",
     [](std::size_t n) {
       const std::string values = repeated("0,", n);
       return "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tFBXVersion: 7400\n}\n"
              "Objects:  {\n\tGeometry: 1, \"Geometry::m\", \"Mesh\" {\n\t\tVertices: *" +
              std::to_string(values.size() / 2 + 1) + " {\n\t\t\ta: " + values +
              "0\n\t\t}\n";  // the geometry and the objects are never closed
     },
     SIGTERM, 1},
};

class InterruptExecutableTest : public ::testing::Test {
 protected:
  void SetUp() override { stdfs::create_directory(tmp()); }

  stdfs::path root() const { return scratch_.path(); }
  stdfs::path tmp() const { return root() / "tmp"; }
  stdfs::path importFolders() const { return tmp() / "Orvanel3DRender"; }

  // The staged copy of `name` in some run's import folder, when it is there whole.
  bool staged(const std::string& name, std::uintmax_t byteCount) const {
    std::error_code error;
    for (const auto& run : stdfs::directory_iterator(importFolders(), error)) {
      if (stdfs::file_size(run.path() / name, error) == byteCount && !error) {
        return true;
      }
    }
    return false;
  }

  ExecutableRun run(const std::vector<std::string>& arguments, ExecutableRunOptions options) {
    options.environment = {{"TMPDIR", tmp().string()}};
    options.timeout = std::chrono::seconds(300);
    ExecutableRun result = testing::runExecutable(ORVANEL_EXECUTABLE, arguments, options);
    EXPECT_FALSE(result.timedOut);
    if (stdfs::exists(importFolders())) {
      EXPECT_TRUE(stdfs::is_empty(importFolders())) << "import folder left behind";
    }
    return result;
  }

 private:
  fs::OwnedDirectory scratch_ = fs::OwnedDirectory::createTemporary("interrupt-e2e-");
};

// The signal is sent once the staged model is whole, so it arrives while the reader works. A
// load that finished first (a fast machine) is tried again with a file twice the size.
TEST_F(InterruptExecutableTest, EveryReaderStopsPartWayThroughItsLoad) {
  for (const SlowModel& model : kSlowModels) {
    SCOPED_TRACE(model.extension);
    const std::string name = std::string("slow.") + model.extension;
    const stdfs::path output = root() / "out.png";
    bool interrupted = false;
    std::string lastError;
    for (std::size_t size = std::size_t{4} << 20; size <= (std::size_t{256} << 20) && !interrupted;
         size *= 2) {
      const stdfs::path file = root() / name;
      const std::string text = model.text(size);
      std::ofstream(file, std::ios::binary) << text;
      ExecutableRunOptions options;
      options.sendSignalWhen = [&] { return staged(name, text.size()); };
      options.signalToSend = model.signal;
      options.signalRepeats = model.repeats;
      const ExecutableRun result = run({file.string(), "--output", output.string()}, options);
      EXPECT_FALSE(stdfs::exists(output));
      // A load that ended by itself failed with the reader's own error (status 1).
      interrupted = result.terminatingSignal != 0;
      if (interrupted) {
        EXPECT_EQ(result.terminatingSignal, model.signal);
        EXPECT_EQ(result.standardError, "");
      } else {
        ASSERT_EQ(result.exitStatus, 1) << result.standardError;
      }
      lastError = result.standardError.substr(0, result.standardError.find('\n'));
    }
    EXPECT_TRUE(interrupted) << "every load ran to its end: " << lastError;
  }
}

// A single view has no tiles to stop between: the run stops before it writes the picture.
TEST_F(InterruptExecutableTest, ASingleViewIsNotWrittenOnceInterrupted) {
  const stdfs::path model = testing::writeHingedBoxGlb(root());
  const stdfs::path output = root() / "view.png";
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    ExecutableRunOptions options;
    options.sendSignalWhen = [&] {
      return staged(model.filename().string(), stdfs::file_size(model));
    };
    options.signalToSend = signal;
    const ExecutableRun result = run({model.string(), "--output", output.string(), "--background",
                                      "transparent", "--width", "8192", "--height", "2048"},
                                     options);
    EXPECT_EQ(result.terminatingSignal, signal) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    EXPECT_FALSE(stdfs::exists(output));
  }
}

// A signal the program was started with ignored (nohup's SIGHUP, SIGINT of a background job)
// stays ignored: sent while the model is loaded and drawn, it changes nothing.
TEST_F(InterruptExecutableTest, ASignalIgnoredAtStartStaysIgnored) {
  const stdfs::path model = testing::writeHingedBoxGlb(root());
  const stdfs::path output = root() / "view.png";
  for (const int signal : {SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    stdfs::remove(output);
    bool sent = false;
    ExecutableRunOptions options;
    options.signalsIgnoredAtStart = {signal};
    options.sendSignalWhen = [&] {
      sent = staged(model.filename().string(), stdfs::file_size(model));
      return sent;
    };
    options.signalToSend = signal;
    options.signalRepeats = 2;
    const ExecutableRun result = run({model.string(), "--output", output.string(), "--background",
                                      "transparent", "--width", "8192", "--height", "2048"},
                                     options);
    ASSERT_TRUE(sent) << "the run ended before the signal could be sent";
    EXPECT_EQ(result.terminatingSignal, 0);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_TRUE(stdfs::exists(output));
  }
}

}  // namespace
}  // namespace orvanel
