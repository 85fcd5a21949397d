#pragma once

#include <string>

#include "platform/error/error.h"

namespace orvanel::gpu {

/// The one error type of the off-screen renderer.
class GpuError : public Error {
 public:
  enum class Kind {
    /// No EGL display or OpenGL 3.3 core context could be made (or the caller forced that case).
    deviceUnavailable,
    /// The viewport is not a usable pixel size.
    invalidViewport,
    /// The driver refused a shader, framebuffer or other object the renderer needs.
    renderFailed,
  };

  static GpuError deviceUnavailable(const std::string& reason);
  static GpuError invalidViewport(int width, int height);
  static GpuError renderFailed(const std::string& reason);

  Kind kind() const noexcept { return kind_; }

 private:
  GpuError(Kind kind, std::string description) : Error(std::move(description)), kind_(kind) {}
  Kind kind_;
};

}  // namespace orvanel::gpu
