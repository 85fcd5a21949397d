/*
 * Starts an executable in a forked child with its own argument list and environment, standard
 * input from /dev/null, and standard output and error on two pipes. It then reads both pipes until
 * they close or a deadline passes. A third close-on-exec pipe tells the parent whether execve
 * succeeded, because the child writes errno into it only on failure. While reading, the parent can
 * send a signal once a caller's predicate holds and repeat it, and can call back when standard
 * error first gets bytes. Finally it reaps the child and records how it ended.
 */
#include "support/executable_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>

extern char** environ;

namespace orvanel::testing {
namespace {

class Pipe {
 public:
  Pipe() {
    // O_CLOEXEC closes every pipe end in the child at execve. The dup2 copies on descriptors 1 and
    // 2 do not carry the flag, so they stay open, and a successful exec closes the failure pipe's
    // write end.
    if (pipe2(fds_, O_CLOEXEC) != 0) {
      throw std::runtime_error(std::string("pipe2 failed: ") + std::strerror(errno));
    }
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int readEnd() const { return fds_[0]; }
  int writeEnd() const { return fds_[1]; }
  void closeRead() { closeEnd(0); }
  void closeWrite() { closeEnd(1); }

 private:
  // Sets the slot to -1 after closing, so the destructor or a second call leaves an already closed
  // end alone.
  void closeEnd(int end) {
    if (fds_[end] >= 0) {
      close(fds_[end]);
      fds_[end] = -1;
    }
  }
  int fds_[2] = {-1, -1};
};

// Merges the parent's environment with the run's overrides in a map, so a later or overriding
// value replaces an earlier one. The result is sorted by name, and parent entries without '=' are
// dropped.
std::vector<std::string> childEnvironment(const ExecutableRunOptions& options) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const auto equals = text.find('=');
    if (equals != std::string::npos) {
      variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
  }
  for (const auto& [name, value] : options.environment) {
    variables[name] = value;
  }
  std::vector<std::string> result;
  for (const auto& [name, value] : variables) {
    result.push_back(name + "=" + value);
  }
  return result;
}

// The pointers point into the strings' own buffers and end with the null entry that execve needs,
// so `texts` must stay alive and unchanged until exec.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// What the child does between fork and exec, prepared beforehand: the parent may hold other
// threads (the GPU driver's), so the child makes only async-signal-safe calls until execve.
struct ChildSetup {
  const char* path;
  char* const* argv;
  char* const* envp;
  const char* workingDirectory;  // null keeps the parent's
  int standardOutput;
  int standardError;
  int execFailure;  // receives errno when the child cannot be started
  std::optional<std::uint64_t> fileSizeLimit;
  bool ignoreFileSizeSignal;
  std::optional<std::uint64_t> addressSpaceLimit;
  const int* ignoredSignals;
  std::size_t ignoredSignalCount;
};

// Lowers the soft limit of `resource` to `value` (at most the hard limit).
bool lowerLimit(int resource, std::uint64_t value) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0) {
    return false;
  }
  limit.rlim_cur = static_cast<rlim_t>(value);
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
  }
  return setrlimit(resource, &limit) == 0;
}

[[noreturn]] void startChild(const ChildSetup& setup) {
  // The child starts with the signals a user sends at their default action, as from a terminal,
  // even where the test runner was started with them ignored, unless the run asks for some of
  // them ignored.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    sigaction(signalNumber, &standard, nullptr);
  }
  struct sigaction ignoredAction {};
  ignoredAction.sa_handler = SIG_IGN;
  for (std::size_t index = 0; index < setup.ignoredSignalCount; ++index) {
    sigaction(setup.ignoredSignals[index], &ignoredAction, nullptr);
  }
  // The blocked-signal mask survives fork and execve, so it is cleared here or the program would
  // start with the parent's blocked signals.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  const int input = open("/dev/null", O_RDONLY);
  // The steps short-circuit, so the first failure leaves errno from that step and skips the rest,
  // including execve.
  bool ready = input >= 0 && dup2(input, 0) == 0 && dup2(setup.standardOutput, 1) == 1 &&
               dup2(setup.standardError, 2) == 2;
  if (ready && setup.workingDirectory != nullptr) {
    ready = chdir(setup.workingDirectory) == 0;
  }
  if (ready && setup.fileSizeLimit) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ready = lowerLimit(RLIMIT_FSIZE, *setup.fileSizeLimit) &&
            (!setup.ignoreFileSizeSignal || sigaction(SIGXFSZ, &ignore, nullptr) == 0);
  }
  if (ready && setup.addressSpaceLimit) {
    ready = lowerLimit(RLIMIT_AS, *setup.addressSpaceLimit);
  }
  if (ready) {
    execve(setup.path, setup.argv, setup.envp);
  }
  // Reached only when a step or execve failed. `_exit` ends the child without running exit
  // handlers or flushing stdio buffers copied from the parent.
  const int code = errno;
  [[maybe_unused]] const ssize_t ignored = write(setup.execFailure, &code, sizeof code);
  _exit(127);
}

}  // namespace

ExecutableRun runExecutable(const std::filesystem::path& executable,
                            const std::vector<std::string>& arguments,
                            const ExecutableRunOptions& options) {
  Pipe out;
  Pipe err;
  Pipe execFailure;
  std::vector<std::string> argv{executable.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::string> envp = childEnvironment(options);
  std::vector<char*> argvPointers = pointersTo(argv);
  std::vector<char*> envpPointers = pointersTo(envp);
  // Everything the child needs is built before fork, so the child only reads prepared pointers.
  // The strings behind them live in this frame until the run ends.
  const ChildSetup setup{
      executable.c_str(),
      argvPointers.data(),
      envpPointers.data(),
      options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str(),
      out.writeEnd(),
      err.writeEnd(),
      execFailure.writeEnd(),
      options.fileSizeLimit,
      options.childIgnoresFileSizeSignal,
      options.addressSpaceLimit,
      options.signalsIgnoredAtStart.data(),
      options.signalsIgnoredAtStart.size()};

  const pid_t pid = fork();
  if (pid < 0) {
    throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
  }
  if (pid == 0) {
    startChild(setup);
  }
  // The parent's copy of the write end must be closed, or the read below would never see end of
  // file after a successful exec.
  execFailure.closeWrite();
  int childError = 0;
  ssize_t got = 0;
  // This blocks until the child either writes a whole errno or execs, which closes the write end
  // and returns 0.
  while ((got = read(execFailure.readEnd(), &childError, sizeof childError)) < 0 &&
         errno == EINTR) {
  }
  // A full int means the start failed. The child has already exited with 127 and is reaped before
  // throwing, so no zombie stays behind.
  if (got == static_cast<ssize_t>(sizeof childError)) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    throw std::runtime_error("could not start " + executable.string() + ": " +
                             std::strerror(childError));
  }
  // The parent's write ends must close, so each pipe reaches end of file once the child's copies
  // close.
  out.closeWrite();
  err.closeWrite();

  ExecutableRun run;
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  pollfd fds[2] = {{out.readEnd(), POLLIN, 0}, {err.readEnd(), POLLIN, 0}};
  std::string* sinks[2] = {&run.standardOutput, &run.standardError};
  int open = 2;
  // Without a predicate the signal counts as already sent, so repeats still run if `signalRepeats`
  // is positive.
  bool signalSent = !options.sendSignalWhen;
  int repeatsLeft = options.signalRepeats;
  auto lastSignal = std::chrono::steady_clock::now();
  while (open > 0) {
    if (!signalSent && options.sendSignalWhen()) {
      kill(pid, options.signalToSend);
      signalSent = true;
      lastSignal = std::chrono::steady_clock::now();
    } else if (signalSent && repeatsLeft > 0 &&
               std::chrono::steady_clock::now() - lastSignal >= std::chrono::milliseconds(20)) {
      kill(pid, options.signalToSend);  // the child is not reaped yet, so the pid is still its
      --repeatsLeft;
      lastSignal = std::chrono::steady_clock::now();
    }
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (remaining.count() <= 0) {
      run.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    // While the predicate or repeats still need checking, poll waits at most 10 ms. For example,
    // with 5000 ms remaining it waits 10 ms; otherwise it waits out the whole remaining time.
    const bool polling = !signalSent || repeatsLeft > 0;
    const int wait = polling ? static_cast<int>(std::min<std::int64_t>(remaining.count(), 10))
                             : static_cast<int>(remaining.count());
    const int ready = poll(fds, 2, wait);
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    // Any other poll error kills the child and stops reading; it is still reaped below.
    if (ready < 0) {
      kill(pid, SIGKILL);
      break;
    }
    // Each ready stream gets one read of up to 64 KiB per round. A stream whose fd is set to -1 is
    // skipped here and ignored by poll.
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) {
        continue;
      }
      char buffer[65536];
      const ssize_t count = read(fds[i].fd, buffer, sizeof buffer);
      if (count > 0) {
        const bool first = sinks[i]->empty();
        sinks[i]->append(buffer, static_cast<std::size_t>(count));
        if (first && i == 1 && options.whenStandardErrorBegins) {
          options.whenStandardErrorBegins(pid);
        }
      } else if (count == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open;
      }
    }
  }

  int status = 0;
  // After a timeout or poll error the child has been sent SIGKILL, so this wait returns once it
  // dies.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A signal death is reported shell-style, so SIGKILL (9) gives 137. Otherwise the defaults of -1
  // and 0 stay.
  if (WIFEXITED(status)) {
    run.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    run.exitStatus = 128 + WTERMSIG(status);
    run.terminatingSignal = WTERMSIG(status);
  }
  return run;
}

}  // namespace orvanel::testing
