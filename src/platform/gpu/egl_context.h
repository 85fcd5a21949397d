#pragma once

#include "platform/gpu/gl_headers.h"

namespace orvanel::gpu::detail {

/// An OpenGL 3.3 core context on an EGL display without a window system: Mesa's surfaceless
/// platform, else the first EGL device. The context is current on the constructing thread and
/// again after `makeCurrent`.
/// Throws std::bad_alloc, before the driver is loaded, when the room the driver takes as it
/// starts cannot be had, and when the driver reports running out of memory while the display or
/// context is made; GpuError (deviceUnavailable) when no display or context can be made
/// otherwise.
class EglContext {
 public:
  EglContext();
  ~EglContext();

  EglContext(const EglContext&) = delete;
  EglContext& operator=(const EglContext&) = delete;

  /// Makes the context current again (another library may have changed the current context).
  void makeCurrent() const;

 private:
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
};

}  // namespace orvanel::gpu::detail
