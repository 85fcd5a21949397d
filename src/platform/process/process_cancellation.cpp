#include "platform/process/process_cancellation.h"

namespace orvanel::detail {

std::atomic<bool> processCancellationRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void throwRenderCancelled() {
  throw RenderCancelledError();
}

}  // namespace orvanel::detail
