#pragma once

#include <unistd.h>

#include <vector>

#include "render/model_image_render_service.h"

namespace orvanel {

/// Shows a render's load diagnostics on standard error as they arise: each list as
/// `printedDiagnostics` gives it, with one write and no buffering of its own.
class StandardErrorDiagnostics final : public RenderDiagnosticsSink {
 public:
  /// Writes to `fd`, standard error unless a test gives another descriptor.
  explicit StandardErrorDiagnostics(int fd = STDERR_FILENO) : fd_(fd) {}

  /// Writes the list's lines; a failed write (a closed standard error) drops them.
  void write(const std::vector<ModelLoadDiagnostic>& diagnostics) noexcept override;

 private:
  int fd_;
};

}  // namespace orvanel
