#pragma once

#include <cstddef>
#include <vector>

namespace orvanel::memory {

/// Asks the kernel to back the whole pages of [data, data + bytes) with transparent huge pages
/// when they are first touched (madvise MADV_HUGEPAGE). A large array then costs a page fault
/// per 2 MiB instead of one per 4 KiB. Ranges below 4 MiB are left alone; a refusal (no huge
/// page support) changes nothing, so this never fails.
void adviseHugePages(void* data, std::size_t bytes);

/// Gives the empty vector room for `count` elements, allocated once at that size and advised to
/// use huge pages before anything is written to it.
template <typename T>
void reserveLarge(std::vector<T>& vector, std::size_t count) {
  vector.reserve(count);
  adviseHugePages(vector.data(), vector.capacity() * sizeof(T));
}

}  // namespace orvanel::memory
