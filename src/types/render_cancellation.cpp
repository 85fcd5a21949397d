#include "types/render_cancellation.h"

#include <atomic>

namespace orvanel {
namespace {

// The one piece of process-wide state: a signal handler cannot reach any object of the run, so
// the interrupt has to land in a static, and only a lock-free atomic may be written from a
// handler. Every RenderCancellation reads it at its cancellation points.
std::atomic<bool> processCancellationRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void requestProcessCancellation() noexcept {
  processCancellationRequested.store(true, std::memory_order_relaxed);
}

bool isProcessCancellationRequested() noexcept {
  return processCancellationRequested.load(std::memory_order_relaxed);
}

}  // namespace orvanel
