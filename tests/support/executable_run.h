#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvanel::testing {

/// What one run of an executable left behind: both output streams in full and how it ended.
struct ExecutableRun {
  std::string standardOutput;
  std::string standardError;
  /// The exit status, or 128 + the signal number when a signal ended the process.
  int exitStatus = -1;
  /// The signal that ended the process (WIFSIGNALED), or 0 when it exited.
  int terminatingSignal = 0;
  /// True when the run exceeded its time limit and was killed.
  bool timedOut = false;
};

struct ExecutableRunOptions {
  /// Working directory of the child; empty keeps the caller's.
  std::filesystem::path workingDirectory;
  /// Variables set (or replaced) in the child's environment.
  std::vector<std::pair<std::string, std::string>> environment;
  /// The child is killed after this long; a test that hangs fails instead of blocking CTest.
  std::chrono::milliseconds timeout = std::chrono::seconds(60);
  /// The largest file the child may write, in bytes (its RLIMIT_FSIZE soft limit); none keeps
  /// the caller's.
  std::optional<std::uint64_t> fileSizeLimit;
  /// The most address space the child may map, in bytes (its RLIMIT_AS soft limit); none keeps
  /// the caller's.
  std::optional<std::uint64_t> addressSpaceLimit;
  /// With a file-size limit, the child ignores SIGXFSZ (a longer write fails with EFBIG) unless
  /// this is false: then the signal keeps its default action and the program must ignore it
  /// itself.
  bool childIgnoresFileSizeSignal = true;
  /// Signals the child is started with ignored, as nohup starts a program with SIGHUP ignored
  /// and a non-interactive shell starts a background job with SIGINT ignored; the others of
  /// SIGINT, SIGTERM and SIGHUP start at their default action.
  std::vector<int> signalsIgnoredAtStart;
  /// Checked about every 10 ms while the child runs; the first time it returns true the child is
  /// sent `signalToSend` (once).
  std::function<bool()> sendSignalWhen;
  int signalToSend = SIGTERM;
  /// How often the signal is sent again after the first time, 20 ms apart.
  int signalRepeats = 0;
  /// Called once, with the child's process id, as soon as the first bytes of its standard error
  /// have been read. The child runs on meanwhile: send it SIGSTOP first to look at its files as
  /// they were then, and SIGCONT after.
  std::function<void(pid_t)> whenStandardErrorBegins;
};

/// Runs `executable` with `arguments` (without the program name), standard input from /dev/null,
/// capturing standard output and standard error separately.
ExecutableRun runExecutable(const std::filesystem::path& executable,
                            const std::vector<std::string>& arguments,
                            const ExecutableRunOptions& options = {});

}  // namespace orvanel::testing
