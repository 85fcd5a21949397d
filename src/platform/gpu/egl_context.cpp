#include "platform/gpu/egl_context.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu/gpu_error.h"
#include "platform/memory/memory_headroom.h"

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

// Sets the driver's settings in the process environment, before the driver is loaded.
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

// The driver sets EGL_BAD_ALLOC where it ran out of memory; anything else means no device.
[[noreturn]] void failToOpen(const std::string& reason) {
  if (eglGetError() == EGL_BAD_ALLOC) {
    throw std::bad_alloc();
  }
  throw GpuError::deviceUnavailable(reason);
}

// What the driver takes while its display and first context are made: it maps its libraries
// (Mesa's software rasteriser brings LLVM) and starts its threads, each with a stack and, as soon
// as it allocates, an allocation arena of its own. Where the room runs out part-way, the driver
// starts fewer threads and then crashes at the next allocation that fails instead of reporting
// it; so the room is checked before the driver is touched.
struct DriverStartup {
  // Memory and address space of the libraries and what they allocate first.
  std::size_t bytes = 0;
  // Address space the threads reserve, most of it never touched.
  std::size_t reservedBytes = 0;
};

// What the driver's libraries map and allocate as they start, measured on Debian 12 (Mesa
// 22.3, LLVM 15): the display and context open from 180 MiB of address space on when no thread
// can start; with less, the loading fails or crashes.
constexpr std::size_t kDriverLibraryBytes = std::size_t{192} << 20;
// The software rasteriser's most threads of each kind.
constexpr long kMostRasteriserThreads = 32;
// The address space an allocation arena reserves for a thread that allocates (glibc's largest
// heap on 64-bit systems); the threads of the software rasteriser each have one.
constexpr std::size_t kThreadArenaBytes = std::size_t{64} << 20;

// How many threads of each kind (rasterising, compute) the software rasteriser starts:
// LP_NUM_THREADS, else one per processor (none on a single processor).
long rasteriserThreads() {
  long count = sysconf(_SC_NPROCESSORS_ONLN);
  count = count > 1 ? count : 0;
  if (const char* setting = std::getenv("LP_NUM_THREADS")) {
    const std::string_view text(setting);
    long parsed = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), parsed).ec == std::errc()) {
      count = parsed;
    }
  }
  return std::clamp(count, 0L, kMostRasteriserThreads);
}

// The stack a new thread gets by default, with its guard page.
std::size_t defaultThreadStack() {
  std::size_t size = std::size_t{8} << 20;
  pthread_attr_t attributes;
  if (pthread_getattr_default_np(&attributes) == 0) {
    std::size_t configured = 0;
    if (pthread_attr_getstacksize(&attributes, &configured) == 0 && configured > 0) {
      size = configured;
    }
    pthread_attr_destroy(&attributes);
  }
  const long page = sysconf(_SC_PAGESIZE);
  return size + static_cast<std::size_t>(page > 0 ? page : 4096);
}

// The start-up needs of the driver in this process.
DriverStartup driverStartup() {
  const auto threads = static_cast<std::size_t>(2 * rasteriserThreads());
  return {kDriverLibraryBytes, threads * (defaultThreadStack() + kThreadArenaBytes)};
}

}  // namespace

EglContext::EglContext() {
  const DriverStartup startup = driverStartup();
  memory::requireForDriver(startup.bytes, startup.reservedBytes);
  prepareDriverEnvironment();
  display_ = openDisplay();
  if (display_ == EGL_NO_DISPLAY) {
    failToOpen("no EGL display could be opened");
  }
  if (!eglBindAPI(EGL_OPENGL_API)) {
    failToOpen("the EGL display does not offer OpenGL");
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
    failToOpen("no OpenGL 3.3 core context could be created");
  }
  if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
    const EGLint error = eglGetError();
    eglDestroyContext(display_, context_);
    if (error == EGL_BAD_ALLOC) {
      throw std::bad_alloc();
    }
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

void EglContext::makeCurrent() const {
  if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
    throw GpuError::deviceUnavailable("the OpenGL context could not be made current");
  }
}

}  // namespace orvanel::gpu::detail
