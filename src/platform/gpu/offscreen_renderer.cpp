#include "platform/gpu/offscreen_renderer.h"

#include <algorithm>
#include <utility>

#include "platform/gpu/egl_context.h"
#include "platform/gpu/frame_drawer.h"
#include "platform/gpu/frame_plan.h"
#include "platform/gpu/gpu_error.h"
#include "platform/gpu/gpu_resources.h"
#include "platform/gpu/render_target.h"
#include "platform/gpu/shader_programs.h"
#include "platform/memory/memory_headroom.h"

namespace orvanel::gpu {
namespace detail {

/// The opened device: the context, the shader programs, what the driver can do and the uploads
/// kept between frames.
struct RenderDevice {
  EglContext context;
  ShaderPrograms programs;
  int maximumTextureSize = 0;
  int maximumRenderbufferSize = 0;
  bool clipControl = false;
  std::unique_ptr<GpuResources> resources;
  // The framebuffer of the last frame, used again by the next frame of the same size (the views
  // of a contact sheet, the poses of a series): drivers keep freed framebuffer memory in their
  // own pools, so a new one per frame grows the process by a frame's size each time.
  std::unique_ptr<RenderTarget> target;

  RenderDevice() {
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maximumTextureSize);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maximumRenderbufferSize);
    clipControl = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    resources = std::make_unique<GpuResources>(maximumTextureSize);
  }

  // The uploads are deleted in this device's context, whichever context was made current since.
  ~RenderDevice() {
    try {
      context.makeCurrent();
    } catch (const GpuError&) {
      // Names deleted in another context would delete that context's objects: leave them to the
      // driver, which frees them with the context.
      static_cast<void>(resources.release());
      static_cast<void>(target.release());
    }
    target.reset();
    resources.reset();
  }

  const RenderTarget& targetOfSize(int width, int height) {
    if (!target || target->width() != width || target->height() != height) {
      target.reset();
      target = std::make_unique<RenderTarget>(width, height);
    }
    return *target;
  }

  RenderDevice(const RenderDevice&) = delete;
  RenderDevice& operator=(const RenderDevice&) = delete;
};

}  // namespace detail

OffscreenRenderer::OffscreenRenderer(RendererOptions options, FramePieceOptions pieces)
    : options_(options), pieces_(std::move(pieces)) {}

OffscreenRenderer::~OffscreenRenderer() = default;

detail::RenderDevice& OffscreenRenderer::currentDevice() {
  if (!device_) {
    device_ = std::make_unique<detail::RenderDevice>();
  } else {
    device_->context.makeCurrent();
  }
  return *device_;
}

image::RgbaImage OffscreenRenderer::render(const sg::Scene& scene, const sg::Node& pointOfView,
                                           int width, int height) {
  if (options_.simulateMissingDevice) {
    throw GpuError::deviceUnavailable("the renderer was configured without a device");
  }
  if (width < 1 || height < 1 || width > kMaximumViewportSide || height > kMaximumViewportSide) {
    throw GpuError::invalidViewport(width, height);
  }
  detail::RenderDevice& device = currentDevice();
  if (width > device.maximumRenderbufferSize || height > device.maximumRenderbufferSize) {
    throw GpuError::invalidViewport(width, height);
  }
  while (glGetError() != GL_NO_ERROR) {
  }

  detail::FrameSettings settings;
  settings.width = width;
  settings.height = height;
  settings.background = scene.background().value_or(sg::Color::clear());
  settings.reversedDepth = device.clipControl;
  settings.pieces = pieces_.limits;
  frameBudget_.addFramePixels(static_cast<std::uint64_t>(width) *
                              static_cast<std::uint64_t>(height));
  settings.budget = &frameBudget_;
  const detail::FramePlan plan = detail::planFrame(*scene.rootNode(), pointOfView, settings);
  // The driver's own work while drawing (vertices passed through, binned tiles) must have room.
  memory::requireForDriver(0);

  detail::FrameDrawer drawer(device.programs, *device.resources, pieces_.betweenPieces);
  image::RgbaImage image = drawer.draw(plan, device.targetOfSize(width, height));
  if (const GLenum error = glGetError(); error == GL_OUT_OF_MEMORY) {
    throw GpuError::renderFailed("the device ran out of memory");
  }
  return image;
}

}  // namespace orvanel::gpu
