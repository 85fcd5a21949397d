#pragma once

#include <algorithm>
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
template <typename T, typename Allocator>
void reserveLarge(std::vector<T, Allocator>& vector, std::size_t count) {
  vector.reserve(count);
  adviseHugePages(vector.data(), vector.capacity() * sizeof(T));
}

/// Replaces the vector's elements by `count` copies of `value`, in fresh storage advised to use
/// huge pages before it is filled (a table that is rebuilt larger, for instance).
template <typename T, typename Allocator>
void assignLarge(std::vector<T, Allocator>& vector, std::size_t count, const T& value) {
  std::vector<T, Allocator> fresh;
  reserveLarge(fresh, count);
  fresh.assign(count, value);
  vector.swap(fresh);
}

/// Makes room for `extra` more elements in a vector that grows while a file is read: when the
/// room runs out, the capacity at least doubles (from 16 elements, as a file may hold very many
/// small meshes), into storage advised to use huge pages before the elements are copied over.
template <typename T, typename Allocator>
void reserveGrowing(std::vector<T, Allocator>& vector, std::size_t extra) {
  const std::size_t needed = vector.size() + extra;
  if (needed <= vector.capacity()) {
    return;
  }
  std::vector<T, Allocator> larger;
  reserveLarge(larger, std::max({needed, vector.capacity() * 2, std::size_t{16}}));
  larger.insert(larger.end(), vector.begin(), vector.end());
  vector.swap(larger);
}

}  // namespace orvanel::memory
