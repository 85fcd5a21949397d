#pragma once

#include <unistd.h>

#include <string_view>

#include "render/model_image_render_service.h"

namespace orvanel {

/// Writes a render's result for standard output (the part inventory) whole, looping over
/// partial writes, with no buffering of its own.
class StandardOutputWriter final : public RenderStandardOutput {
 public:
  /// Writes to `fd`, standard output unless a test gives another descriptor.
  explicit StandardOutputWriter(int fd = STDOUT_FILENO) : fd_(fd) {}

  /// Throws fs::FileError when a write fails (a closed pipe: SIGPIPE is ignored).
  void write(std::string_view bytes) override;

 private:
  int fd_;
};

}  // namespace orvanel
