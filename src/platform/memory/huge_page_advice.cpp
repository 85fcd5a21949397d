#include "platform/memory/huge_page_advice.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace orvanel::memory {

namespace {
constexpr std::size_t kSmallestAdvisedRange = std::size_t{4} << 20;
}  // namespace

void adviseHugePages(void* data, std::size_t bytes) {
  if (data == nullptr || bytes < kSmallestAdvisedRange) {
    return;
  }
  const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + pageSize - 1) / pageSize * pageSize;
  const std::uintptr_t last = (begin + bytes) / pageSize * pageSize;
  if (last > first) {
    // Advice only: when the kernel declines, the range keeps ordinary pages.
    static_cast<void>(::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE));
  }
}

}  // namespace orvanel::memory
