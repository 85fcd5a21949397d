#pragma once

#include "platform/error/error.h"

namespace orvanel {

/// Thrown at a cancellation point once cancellation was requested.
class RenderCancelledError : public Error {
 public:
  RenderCancelledError() : Error("The render was cancelled.") {}
};

/// Asks every render of the process to stop at its next cancellation point. Async-signal-safe:
/// the command-line tool calls it from its SIGINT and SIGTERM handler.
void requestProcessCancellation() noexcept;

/// True once requestProcessCancellation was called.
bool isProcessCancellationRequested() noexcept;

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
