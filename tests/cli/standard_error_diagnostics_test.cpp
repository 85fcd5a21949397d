/*
 * Checks that StandardErrorDiagnostics writes each diagnostics list to its file descriptor exactly
 * as printedDiagnostics formats it, and that a failed write neither throws nor stops the caller.
 */
#include "cli/standard_error_diagnostics.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "cli/printed_diagnostics.h"

namespace orvanel {
namespace {

std::vector<ModelLoadDiagnostic> remarks() {
  std::vector<ModelLoadDiagnostic> list;
  for (int index = 0; index < 8; ++index) {
    list.push_back(ModelLoadDiagnostic(ModelDiagnosticSeverity::warning, "resource.copy-failed",
                                       ModelFormat::obj, "A resource file could not be imported.",
                                       "/a/" + std::to_string(index)));
  }
  return list;
}

TEST(StandardErrorDiagnosticsTest, EachListIsWrittenAsPrinted) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  StandardErrorDiagnostics sink(ends[1]);
  // Writing an empty list must add nothing, because the pipe must end up holding only the text for
  // the eight remarks.
  sink.write({});
  sink.write(remarks());
  // Closing the write end lets read return 0 once the pipe is drained, which ends the loop below.
  close(ends[1]);
  std::string written;
  char buffer[4096];
  for (ssize_t count; (count = read(ends[0], buffer, sizeof buffer)) > 0;) {
    written.append(buffer, static_cast<std::size_t>(count));
  }
  close(ends[0]);
  EXPECT_EQ(written, printedDiagnostics(remarks()));
}

TEST(StandardErrorDiagnosticsTest, AFailedWriteIsDropped) {
  // Writing to a descriptor opened read-only fails, which drives the sink through its
  // dropped-write path.
  const int readOnly = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(readOnly, 0);
  StandardErrorDiagnostics(readOnly).write(remarks());  // returns: the request goes on
  close(readOnly);
}

}  // namespace
}  // namespace orvanel
