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

// SIGINT and SIGTERM cancel the render: it stops at its next cancellation point and the error
// unwinds through the owners of the temporary file, the staging folder and the import folder,
// which remove them. The handler is reset by the first signal, so a second one ends the process
// at once.
void cancelRenderOnInterrupt() {
  struct sigaction action {};
  action.sa_handler = cancelOnSignal;
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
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
