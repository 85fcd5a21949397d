#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>

#include "platform/gpu/frame_plan.h"
#include "platform/gpu/gpu_resources.h"
#include "platform/gpu/render_target.h"
#include "platform/gpu/shader_programs.h"
#include "platform/image/rgba_image.h"

namespace orvanel::gpu::detail {

/// Carries out a frame plan on the current OpenGL context: uploads what the draws use, issues the
/// draw calls of each element with its state and reads the image back. The draws are issued in
/// the plan's pieces, and the driver is never given more than two of them: once a piece is
/// issued (and flushed) the one before it is waited for, and the run may stop there. So a run
/// told to stop waits at most for the piece in the driver's hands, and the driver's binned data
/// stays that of two pieces. (Waiting for each piece itself, glFinish, would let the driver free
/// and make again its binning memory for every piece: some three times the processor time.)
class FrameDrawer {
 public:
  /// Draws with the programs of `programs`, each draw with the variant its geometry and
  /// material need, uploading through `resources` (which keep what the next frame may use again).
  /// `betweenPieces`, when given, is called after each piece is handed over, after the check for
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
  // Ends the piece just issued and waits for the one before it, then gives the run the chance to
  // stop.
  void finishPiece();

  struct FenceDeleter {
    void operator()(GLsync fence) const { glDeleteSync(fence); }
  };
  using Fence = std::unique_ptr<std::remove_pointer_t<GLsync>, FenceDeleter>;

  ShaderPrograms& programs_;
  GpuResources& resources_;
  std::function<void()> betweenPieces_;
  // The end of the piece issued last, which the driver may still be drawing.
  Fence previousPiece_;
};

}  // namespace orvanel::gpu::detail
