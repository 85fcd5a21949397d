#pragma once

#include <atomic>

#include "platform/error/error.h"

namespace orvanel {

/// Thrown at a cancellation point once cancellation was requested.
class RenderCancelledError : public Error {
 public:
  RenderCancelledError() : Error("The render was cancelled.") {}
};

namespace detail {
// The one piece of process-wide state: a signal handler cannot reach any object of the run, so
// the interrupt has to land in a static, and only a lock-free atomic may be written from a
// handler. It holds the number of the first signal that asked the run to stop, 0 while none
// did. It is visible here so that a check costs one load where readers make it per record.
extern std::atomic<int> processCancellationSignal;
[[noreturn]] void throwRenderCancelled();
}  // namespace detail

/// Asks the run to stop at its next cancellation point because `signalNumber` (positive)
/// arrived; the first signal is remembered, later ones only ask again. Async-signal-safe: the
/// command-line tool calls it from its handler of SIGINT, SIGTERM and SIGHUP.
inline void requestProcessCancellation(int signalNumber) noexcept {
  int none = 0;
  detail::processCancellationSignal.compare_exchange_strong(none, signalNumber,
                                                            std::memory_order_relaxed);
}

/// True once requestProcessCancellation was called.
inline bool isProcessCancellationRequested() noexcept {
  return detail::processCancellationSignal.load(std::memory_order_relaxed) != 0;
}

/// The signal that first asked the run to stop, or 0 when none did.
inline int processCancellationSignal() noexcept {
  return detail::processCancellationSignal.load(std::memory_order_relaxed);
}

/// Throws RenderCancelledError once requestProcessCancellation was called. Staging tests it
/// between copies and every model reader once per pass of its main loop, so an interrupted load
/// stops within one record, line or block and the import folder is removed as the error unwinds.
inline void checkProcessCancellation() {
  if (isProcessCancellationRequested()) [[unlikely]] {
    detail::throwRenderCancelled();
  }
}

/// Ends the process the way `signalNumber` ends it by default, so that its parent sees it killed
/// by that signal (a shell stops its loop on SIGINT): restores the default action, unblocks the
/// signal and raises it. Exits with 128 + the signal number should the signal not end it (a
/// signal whose default is to be ignored). Never returns.
[[noreturn]] void endProcessBySignal(int signalNumber) noexcept;

}  // namespace orvanel
