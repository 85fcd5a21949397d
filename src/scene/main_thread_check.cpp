#include "scene/main_thread_check.h"

#include <unistd.h>

#include <cassert>

namespace orvanel {

bool isOnMainThread() noexcept {
  // On Linux the main thread's id is the process id, so nothing has to be recorded at start.
  // Each thread asks the system once; the check then costs a thread-local read per node.
  thread_local const bool onMainThread = gettid() == getpid();
  return onMainThread;
}

void requireMainThread() {
  if (isOnMainThread()) [[likely]] {
    return;
  }
  assert(false && "scene enumeration ran off the main thread");
  throw SceneThreadError();
}

}  // namespace orvanel
