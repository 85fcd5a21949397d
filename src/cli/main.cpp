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

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds only. GCC 12's runtime can take a dynamic TLS block (Mesa's) for an old glibc
// layout when its address happens to fit, and LeakSanitizer's tracer then crashes at exit
// ("Tracer caught signal 11") after a run that went well. ASAN_OPTIONS still override this.
extern "C" const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
#endif

int main(int argc, char** argv) {
  // A closed pipe on standard output is a failed write (an error), not a silent death.
  signal(SIGPIPE, SIG_IGN);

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
