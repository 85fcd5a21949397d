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
// handler. It is visible here so that a check costs one load where readers make it per record.
extern std::atomic<bool> processCancellationRequested;
[[noreturn]] void throwRenderCancelled();
}  // namespace detail

/// Asks the run to stop at its next cancellation point. Async-signal-safe: the command-line tool
/// calls it from its handler of SIGINT, SIGTERM and SIGHUP.
inline void requestProcessCancellation() noexcept {
  detail::processCancellationRequested.store(true, std::memory_order_relaxed);
}

/// True once requestProcessCancellation was called.
inline bool isProcessCancellationRequested() noexcept {
  return detail::processCancellationRequested.load(std::memory_order_relaxed);
}

/// Throws RenderCancelledError once requestProcessCancellation was called. Staging tests it
/// between copies and every model reader once per pass of its main loop, so an interrupted load
/// stops within one record, line or block and the import folder is removed as the error unwinds.
inline void checkProcessCancellation() {
  if (isProcessCancellationRequested()) [[unlikely]] {
    detail::throwRenderCancelled();
  }
}

}  // namespace orvanel
