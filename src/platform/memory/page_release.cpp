#include "platform/memory/page_release.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace orvanel::memory {

void releasePagesOutside(std::span<const std::uint8_t> memory,
                         std::vector<std::span<const std::uint8_t>> kept) {
  const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(memory.data());
  const std::uintptr_t end = begin + memory.size();
  std::erase_if(kept, [&](std::span<const std::uint8_t> range) {
    const auto first = reinterpret_cast<std::uintptr_t>(range.data());
    return range.empty() || first < begin || first + range.size() > end;
  });
  std::sort(kept.begin(), kept.end(),
            [](const auto& a, const auto& b) { return a.data() < b.data(); });
  // The whole pages of [from, to).
  const auto release = [&](std::uintptr_t from, std::uintptr_t to) {
    const std::uintptr_t first = (from + pageSize - 1) / pageSize * pageSize;
    const std::uintptr_t last = to / pageSize * pageSize;
    if (last > first) {
      static_cast<void>(::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED));
    }
  };
  std::uintptr_t unused = begin;
  for (const std::span<const std::uint8_t> range : kept) {
    const auto first = reinterpret_cast<std::uintptr_t>(range.data());
    if (first > unused) {
      release(unused, first);
    }
    unused = std::max(unused, first + range.size());
  }
  release(unused, end);
}

}  // namespace orvanel::memory
