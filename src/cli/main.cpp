// The process entry of orvanel-render: runs one command line and ends the process with its
// outcome.

#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/command_line_render_service.h"
#include "cli/command_line_run.h"
#include "platform/error/error.h"
#include "platform/fs/write_all.h"
#include "types/render_cancellation.h"

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds only. GCC 12's runtime can take a dynamic TLS block (Mesa's) for an old glibc
// layout when its address happens to fit, and LeakSanitizer's tracer then crashes at exit
// ("Tracer caught signal 11") after a run that went well. ASAN_OPTIONS still override this.
extern "C" const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
#endif

namespace {

extern "C" void cancelOnSignal(int) {
  orvanel::requestProcessCancellation();
}

// SIGINT, SIGTERM and SIGHUP cancel the render: it stops at its next cancellation point (staging
// and every reader have them) and the error unwinds through the owners of the temporary file,
// the staging folder and the import folder, which remove them. The handler stays in place, so a
// second signal while those are being removed only asks again and never cuts the removal short.
// A signal the process was started with ignored stays ignored (nohup's SIGHUP, SIGINT of a
// background job).
void cancelRenderOnInterrupt() {
  struct sigaction action {};
  action.sa_handler = cancelOnSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
      continue;
    }
    sigaction(signalNumber, &action, nullptr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe on standard output is a failed write (an error), not a silent death; a write
  // beyond the file-size limit likewise fails with EFBIG and the partial file is removed.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  cancelRenderOnInterrupt();

  std::vector<std::string> arguments;
  for (int index = 1; index < argc; ++index) {
    arguments.emplace_back(argv[index]);
  }
  orvanel::CommandLineOutcome outcome =
      orvanel::runCommandLine(arguments, orvanel::makeCommandLineRenderService);

  // Every byte the process writes is written here: the load diagnostics first, as a render
  // prints them before its result, then the result, then the error print.
  if (!outcome.loadDiagnostics.empty()) {
    try {
      orvanel::fs::writeAll(STDERR_FILENO, outcome.loadDiagnostics, "standard error");
    } catch (const orvanel::Error&) {
      // A closed standard error never ends the request.
    }
  }
  if (!outcome.standardOutput.empty()) {
    try {
      orvanel::fs::writeAll(STDOUT_FILENO, outcome.standardOutput, "standard output");
    } catch (const orvanel::Error& error) {
      outcome.exitStatus = 1;
      outcome.standardError = orvanel::errorPrint(error.description());
    }
  }
  if (!outcome.standardError.empty()) {
    try {
      orvanel::fs::writeAll(STDERR_FILENO, outcome.standardError, "standard error");
    } catch (const orvanel::Error&) {
      // Nowhere left to report it; the exit status still says the run failed.
    }
  }
  return outcome.exitStatus;
}
