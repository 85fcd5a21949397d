#include "platform/gpu/render_target.h"

#include <cstdint>
#include <vector>

#include "platform/gpu/color_space.h"
#include "platform/gpu/gpu_error.h"
#include "platform/memory/memory_headroom.h"

namespace orvanel::gpu::detail {

RenderTarget::RenderTarget(int width, int height) : width_(width), height_(height) {
  // Four bytes of colour and four of depth per pixel.
  memory::requireForDriver(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 8);
  glBindRenderbuffer(GL_RENDERBUFFER, color_.id());
  glRenderbufferStorage(GL_RENDERBUFFER, GL_SRGB8_ALPHA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_.id());
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32F, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.id());
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_.id());
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_.id());
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    throw GpuError::renderFailed("the off-screen framebuffer is incomplete");
  }
  glViewport(0, 0, width, height);
}

void RenderTarget::bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.id());
  glViewport(0, 0, width_, height_);
}

image::RgbaImage RenderTarget::read() const {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width_) * height_ * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_.id());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  return framebufferToImage(bytes, width_, height_);
}

}  // namespace orvanel::gpu::detail
