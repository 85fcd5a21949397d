#include "cli/standard_error_diagnostics.h"

#include <exception>

#include "cli/printed_diagnostics.h"
#include "platform/fs/write_all.h"

namespace orvanel {

void StandardErrorDiagnostics::write(const std::vector<ModelLoadDiagnostic>& diagnostics) noexcept {
  if (diagnostics.empty()) {
    return;
  }
  try {
    fs::writeAll(fd_, printedDiagnostics(diagnostics), "standard error");
  } catch (const std::exception&) {
    // Diagnostics that cannot be shown never end the request.
  }
}

}  // namespace orvanel
