#include "platform/memory/memory_headroom.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

namespace orvanel::memory {
namespace {

// MemAvailable of /proc/meminfo in bytes, or nothing when it cannot be read.
std::optional<std::uint64_t> availableMemory() {
  std::FILE* file = std::fopen("/proc/meminfo", "re");
  if (file == nullptr) {
    return std::nullopt;
  }
  std::optional<std::uint64_t> available;
  char line[256];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    unsigned long long kibibytes = 0;
    if (std::sscanf(line, "MemAvailable: %llu kB", &kibibytes) == 1) {
      available = static_cast<std::uint64_t>(kibibytes) * 1024;
      break;
    }
  }
  std::fclose(file);
  return available;
}

// Whether the address space left under the process's limit (RLIMIT_AS) takes a mapping of
// `bytes`.
bool fitsAddressSpace(std::size_t bytes) {
  if (bytes == 0) {
    return true;
  }
  // An inaccessible, unreserved mapping costs no memory, but counts against the address-space
  // limit exactly as the allocation would.
  void* probe =
      ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) {
    return false;
  }
  ::munmap(probe, bytes);
  return true;
}

// Whether the kernel reports at least `bytes` of memory available (or cannot say).
bool fitsAvailableMemory(std::size_t bytes) {
  const std::optional<std::uint64_t> available = availableMemory();
  return !available || bytes <= *available;
}

}  // namespace

void requireForDriver(std::size_t bytes, std::size_t reservedBytes) {
  const std::size_t most = std::numeric_limits<std::size_t>::max();
  if (bytes > most - kDriverMargin || reservedBytes > most - kDriverMargin - bytes ||
      !fitsAddressSpace(bytes + kDriverMargin + reservedBytes) ||
      !fitsAvailableMemory(bytes + kDriverMargin)) {
    throw std::bad_alloc();
  }
}

}  // namespace orvanel::memory
