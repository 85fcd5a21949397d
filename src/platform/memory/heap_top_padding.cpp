#include "platform/memory/heap_top_padding.h"

#include <malloc.h>

namespace orvanel::memory {
namespace {

constexpr int kHeapTopPadding = 16 * 1024 * 1024;

}  // namespace

void keepHeapTopPadding() {
  // A refusal (a replaced allocator, as under the sanitizers) only leaves the default.
  static_cast<void>(::mallopt(M_TOP_PAD, kHeapTopPadding));
}

}  // namespace orvanel::memory
