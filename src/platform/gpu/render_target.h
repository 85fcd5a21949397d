#pragma once

#include "platform/gpu/gl_object.h"
#include "platform/image/rgba_image.h"

namespace orvanel::gpu::detail {

/// An off-screen framebuffer: sRGB-encoded RGBA8 colour (blending and shading happen in linear
/// light) and a 32-bit floating-point depth buffer, no multisampling. Bound for drawing when
/// made. Throws GpuError (renderFailed) when the driver refuses the combination.
class RenderTarget {
 public:
  RenderTarget(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  /// Binds the framebuffer for drawing again and sets the viewport to all of it.
  void bind() const;

  /// Reads the colour buffer back: straight alpha, sRGB, top row first.
  image::RgbaImage read() const;

 private:
  int width_;
  int height_;
  GlFramebuffer framebuffer_;
  GlRenderbuffer color_;
  GlRenderbuffer depth_;
};

}  // namespace orvanel::gpu::detail
