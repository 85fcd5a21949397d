/*
 * Builds each GpuError kind with a full sentence as its message, setting the caller's reason or
 * the viewport size into fixed text.
 */
#include "platform/gpu/gpu_error.h"

namespace orvanel::gpu {

GpuError GpuError::deviceUnavailable(const std::string& reason) {
  return GpuError(Kind::deviceUnavailable,
                  "No GPU device is available for off-screen rendering: " + reason + ".");
}

// For example, 0 and 600 give "A viewport of 0 x 600 pixels cannot be rendered."
GpuError GpuError::invalidViewport(int width, int height) {
  return GpuError(Kind::invalidViewport, "A viewport of " + std::to_string(width) + " x " +
                                             std::to_string(height) +
                                             " pixels cannot be rendered.");
}

GpuError GpuError::renderFailed(const std::string& reason) {
  return GpuError(Kind::renderFailed, "Off-screen rendering failed: " + reason + ".");
}

}  // namespace orvanel::gpu
