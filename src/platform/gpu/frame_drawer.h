#pragma once

#include "platform/gpu/frame_plan.h"
#include "platform/gpu/shader_program.h"
#include "platform/image/rgba_image.h"

namespace orvanel::gpu::detail {

/// Carries out a frame plan on the current OpenGL context: uploads what the draws use, issues one
/// draw call per element with its state and reads the image back.
class FrameDrawer {
 public:
  FrameDrawer(ShaderProgram& program, int maximumTextureSize)
      : program_(program), maximumTextureSize_(maximumTextureSize) {}

  /// Throws GpuError (renderFailed) when the framebuffer cannot be made.
  image::RgbaImage draw(const FramePlan& plan);

 private:
  ShaderProgram& program_;
  int maximumTextureSize_;
};

}  // namespace orvanel::gpu::detail
