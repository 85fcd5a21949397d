#pragma once

#include "platform/gpu/frame_plan.h"
#include "platform/gpu/gpu_resources.h"
#include "platform/gpu/render_target.h"
#include "platform/gpu/shader_programs.h"
#include "platform/image/rgba_image.h"

namespace orvanel::gpu::detail {

/// The most triangles one draw call takes. A software rasteriser (llvmpipe) bins a whole draw
/// call before it rasterises any of it, so one call of a million triangles holds about 100 MB of
/// binned data; longer triangle lists are drawn in slices of this size with a flush after each,
/// so that each slice is rasterised and its memory reused. The triangles keep their order, so
/// the image is the same.
inline constexpr int kTrianglesPerDrawCall = 16384;

/// Carries out a frame plan on the current OpenGL context: uploads what the draws use, issues the
/// draw calls of each element with its state and reads the image back.
class FrameDrawer {
 public:
  /// Draws with the programs of `programs`, each draw with the variant its geometry and
  /// material need, uploading through `resources` (which keep what the next frame may use again).
  FrameDrawer(ShaderPrograms& programs, GpuResources& resources)
      : programs_(programs), resources_(resources) {}

  /// Draws into `target`, which must have the plan's size, and reads the image back.
  image::RgbaImage draw(const FramePlan& plan, const RenderTarget& target);

 private:
  ShaderPrograms& programs_;
  GpuResources& resources_;
};

}  // namespace orvanel::gpu::detail
