#pragma once

#include "platform/gpu/gl_headers.h"

namespace orvanel::gpu::detail {

/// Sets the driver's settings in the process environment: must run before the driver is loaded,
/// and on a thread while no other thread reads the environment (the first context does it
/// itself; a caller that opens the context on another thread calls it first).
void prepareDriverEnvironment();

/// An OpenGL 3.3 core context on an EGL display without a window system: Mesa's surfaceless
/// platform, else the first EGL device. The context is current on the constructing thread until
/// `releaseFromThread`, and on a thread that calls `makeCurrent` from then on. Throws GpuError
/// (deviceUnavailable) when no display or context can be made.
class EglContext {
 public:
  EglContext();
  ~EglContext();

  EglContext(const EglContext&) = delete;
  EglContext& operator=(const EglContext&) = delete;

  /// Makes the context current again (another library may have changed the current context).
  void makeCurrent() const;

  /// Makes the context current on no thread and drops the calling thread's EGL state, so that
  /// another thread can make it current.
  void releaseFromThread() const;

 private:
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
};

}  // namespace orvanel::gpu::detail
