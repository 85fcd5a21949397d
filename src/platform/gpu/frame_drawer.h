#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <utility>

#include "platform/gpu/frame_plan.h"
#include "platform/gpu/gpu_resources.h"
#include "platform/gpu/render_target.h"
#include "platform/gpu/shader_programs.h"
#include "platform/image/rgba_image.h"

namespace orvanel::gpu::detail {

/// Carries out a frame plan on the current OpenGL context: uploads what the draws use, issues the
/// draw calls of each element with its state and reads the image back. The draws are issued in
/// the plan's pieces: at the end of each piece the work so far is finished (glFinish) before the
/// next is issued, so that the driver never holds more than one piece, and the run may stop there.
class FrameDrawer {
 public:
  /// Draws with the programs of `programs`, each draw with the variant its geometry and
  /// material need, uploading through `resources` (which keep what the next frame may use again).
  /// `betweenPieces`, when given, is called after each finished piece, after the check for
  /// cancellation of the run.
  FrameDrawer(ShaderPrograms& programs, GpuResources& resources,
              std::function<void()> betweenPieces = {})
      : programs_(programs), resources_(resources), betweenPieces_(std::move(betweenPieces)) {}

  /// Draws into `target`, which must have the plan's size, and reads the image back. Throws
  /// RenderCancelledError when the run is told to stop (and whatever `betweenPieces` throws)
  /// between two pieces; the frame is given up then and the context left ready for another.
  image::RgbaImage draw(const FramePlan& plan, const RenderTarget& target);

 private:
  void drawItems(const FramePlan& plan);
  // Draws an element's primitives, ending a piece before each of `pieceEnds`.
  void drawElements(const GpuElement& gpu, std::span<const std::uint32_t> pieceEnds);
  // Finishes the work issued so far, then gives the run the chance to stop.
  void finishPiece();

  ShaderPrograms& programs_;
  GpuResources& resources_;
  std::function<void()> betweenPieces_;
};

}  // namespace orvanel::gpu::detail
