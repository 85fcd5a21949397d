/*
 * Defines the process-wide cancellation flag, the out-of-line throw behind
 * `checkProcessCancellation`, and the routine that ends the process by re-raising a signal under
 * its default action.
 */
#include "platform/process/process_cancellation.h"

#include <signal.h>
#include <unistd.h>

namespace orvanel {

namespace detail {

std::atomic<int> processCancellationSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void throwRenderCancelled() {
  throw RenderCancelledError();
}

}  // namespace detail

void endProcessBySignal(int signalNumber) noexcept {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signalNumber, &standard, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  // A signal still blocked by the handler's mask would only stay pending on `raise`.
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signalNumber);
  _exit(128 + signalNumber);
}

}  // namespace orvanel
