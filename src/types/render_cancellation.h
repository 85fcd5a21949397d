#pragma once

#include "platform/process/process_cancellation.h"

namespace orvanel {

/// The cancellation flag of one render. Renderers test it at their cancellation points (before
/// each page, tile or cell, and around encoding). A render counts as cancelled when its own flag
/// or the process-wide one is set, so an interrupted command-line run stops at the next point
/// and its owned files and folders are removed as the error unwinds.
class RenderCancellation {
 public:
  void request() noexcept { requested_ = true; }
  bool isRequested() const noexcept { return requested_ || isProcessCancellationRequested(); }
  /// Throws RenderCancelledError when cancellation was requested.
  void check() const {
    if (isRequested()) {
      throw RenderCancelledError();
    }
  }

 private:
  bool requested_ = false;
};

}  // namespace orvanel
