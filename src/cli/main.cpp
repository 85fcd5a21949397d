// The process entry of orvanel-render: runs one command line and ends the process with its
// outcome.

#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/command_line_render_service.h"
#include "cli/command_line_run.h"
#include "cli/standard_error_diagnostics.h"
#include "cli/standard_output_writer.h"
#include "platform/error/error.h"
#include "platform/fs/write_all.h"
#include "platform/memory/heap_top_padding.h"
#include "platform/process/process_cancellation.h"

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds only. GCC 12's runtime can take a dynamic TLS block (Mesa's) for an old glibc
// layout when its address happens to fit, and LeakSanitizer's tracer then crashes at exit
// ("Tracer caught signal 11") after a run that went well. ASAN_OPTIONS still override this.
extern "C" const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
#endif

namespace {

extern "C" void cancelOnSignal(int signalNumber) {
  orvanel::requestProcessCancellation(signalNumber);
}

// SIGINT, SIGTERM and SIGHUP cancel the render: it stops at its next cancellation point (staging,
// every reader and each frame between its pieces have them) and the error unwinds through the
// owners of the temporary file, the staging folder and the import folder, which remove them. The
// handler stays in place, so a second signal while those are being removed only asks again and
// never cuts the removal short; once they are gone the process ends by the first signal (main). A
// signal the process was started with ignored stays ignored (nohup's SIGHUP, SIGINT of a background
// job).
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
  orvanel::memory::keepHeapTopPadding();
  // A closed pipe on standard output is a failed write (an error), not a silent death; a write
  // beyond the file-size limit likewise fails with EFBIG and the partial file is removed.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  cancelRenderOnInterrupt();

  std::vector<std::string> arguments;
  for (int index = 1; index < argc; ++index) {
    arguments.emplace_back(argv[index]);
  }
  // The load diagnostics are written as they arise and the part inventory once it is made, by
  // the render through these two, while its import folder still exists; what is left is written
  // here: the version or usage text, then the error print.
  orvanel::StandardErrorDiagnostics diagnostics;
  orvanel::StandardOutputWriter standardOutput;
  orvanel::CommandLineOutcome outcome = orvanel::runCommandLine(
      arguments, orvanel::makeCommandLineRenderService, diagnostics, standardOutput);

  if (!outcome.standardOutput.empty()) {
    try {
      orvanel::fs::writeAll(STDOUT_FILENO, outcome.standardOutput, "standard output");
    } catch (const orvanel::Error& error) {
      outcome.exitStatus = 1;
      outcome.errorDescription = error.description();
    }
  }
  // A run that a signal stopped prints nothing of its own: it ends by that signal below, as it
  // would have ended at once by the signal's default action.
  if (outcome.errorDescription && orvanel::processCancellationSignal() == 0) {
    try {
      orvanel::fs::writeAll(STDERR_FILENO, orvanel::errorPrint(*outcome.errorDescription),
                            "standard error");
    } catch (const orvanel::Error&) {
      // Nowhere left to report it; the exit status still says the run failed.
    }
  }
  // Everything the run made is removed by now. A run that SIGINT, SIGTERM or SIGHUP stopped ends
  // by that signal, so that its parent knows it was stopped: a shell loop over many models ends
  // with it instead of going on with the next one.
  if (const int signalNumber = orvanel::processCancellationSignal(); signalNumber != 0) {
    orvanel::endProcessBySignal(signalNumber);
  }
  return outcome.exitStatus;
}
