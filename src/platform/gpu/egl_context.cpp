#include "platform/gpu/egl_context.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu/gpu_error.h"

namespace orvanel::gpu::detail {
namespace {

bool hasClientExtension(const char* name) {
  return epoxy_has_egl_extension(EGL_NO_DISPLAY, name);
}

// Tries the displays that need no window system, in order of preference, and returns the first
// that initialises.
EGLDisplay openDisplay() {
  if (!hasClientExtension("EGL_EXT_platform_base")) {
    return EGL_NO_DISPLAY;
  }
  if (hasClientExtension("EGL_MESA_platform_surfaceless")) {
    EGLDisplay display =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) {
      return display;
    }
  }
  if (hasClientExtension("EGL_EXT_platform_device") &&
      hasClientExtension("EGL_EXT_device_enumeration")) {
    EGLint count = 0;
    if (eglQueryDevicesEXT(0, nullptr, &count) && count > 0) {
      std::vector<EGLDeviceEXT> devices(static_cast<std::size_t>(count));
      if (eglQueryDevicesEXT(count, devices.data(), &count)) {
        for (EGLint i = 0; i < count; ++i) {
          EGLDisplay display =
              eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
          if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) {
            return display;
          }
        }
      }
    }
  }
  return EGL_NO_DISPLAY;
}

}  // namespace

void prepareDriverEnvironment() {
  // The process writes only its output and its import folder. Mesa would otherwise keep compiled
  // shaders under the user's home folder (found through the password database when HOME is
  // unset), so its shader cache is turned off before the driver reads its settings, whatever the
  // environment asked for.
  const char* disabled = std::getenv("MESA_SHADER_CACHE_DISABLE");
  if (disabled == nullptr || std::string_view(disabled) != "true") {
    ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  }
  // Without a cache every run compiles its shaders again, and LLVM's optimisation passes cost
  // more than they save for the few shaders of one run. They rearrange the shaders' code without
  // changing what it computes, so the pixels are the same. A setting of the user's own is kept.
  if (std::getenv("GALLIVM_PERF") == nullptr) {
    ::setenv("GALLIVM_PERF", "nopt", 0);
  }
}

EglContext::EglContext() {
  prepareDriverEnvironment();
  display_ = openDisplay();
  if (display_ == EGL_NO_DISPLAY) {
    throw GpuError::deviceUnavailable("no EGL display could be opened");
  }
  if (!eglBindAPI(EGL_OPENGL_API)) {
    throw GpuError::deviceUnavailable("the EGL display does not offer OpenGL");
  }
  if (!epoxy_has_egl_extension(display_, "EGL_KHR_surfaceless_context") ||
      !epoxy_has_egl_extension(display_, "EGL_KHR_no_config_context")) {
    throw GpuError::deviceUnavailable("the EGL display cannot render without a surface");
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                               3,
                               EGL_CONTEXT_MINOR_VERSION,
                               3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_NONE};
  context_ = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context_ == EGL_NO_CONTEXT) {
    throw GpuError::deviceUnavailable("no OpenGL 3.3 core context could be created");
  }
  if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
    eglDestroyContext(display_, context_);
    throw GpuError::deviceUnavailable("the OpenGL context could not be made current");
  }
}

// The display itself is not terminated: EGL hands every caller the same display of a platform,
// so terminating it would pull the driver from under other contexts of the process; it is
// released when the process ends.
EglContext::~EglContext() {
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display_, context_);
  eglReleaseThread();
}

void EglContext::releaseFromThread() const {
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglReleaseThread();
}

void EglContext::makeCurrent() const {
  if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
    throw GpuError::deviceUnavailable("the OpenGL context could not be made current");
  }
}

}  // namespace orvanel::gpu::detail
