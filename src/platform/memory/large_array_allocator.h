#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/memory/huge_page_advice.h"

namespace orvanel::memory {

/// An allocator for large arrays that are written whole once made: the storage is advised to use
/// huge pages before anything touches it, and elements made without a value (by `resize`, say)
/// are default-initialised, so numbers are left as they are instead of being zero-filled first.
/// Only for arrays whose elements are all written before they are read.
template <typename T>
class LargeArrayAllocator {
 public:
  using value_type = T;

  LargeArrayAllocator() noexcept = default;
  template <typename U>
  LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    T* data = std::allocator<T>().allocate(count);
    adviseHugePages(data, count * sizeof(T));
    return data;
  }
  void deallocate(T* data, std::size_t count) noexcept {
    std::allocator<T>().deallocate(data, count);
  }

  template <typename U, typename... Arguments>
  void construct(U* at, Arguments&&... arguments) {
    if constexpr (sizeof...(Arguments) == 0) {
      ::new (static_cast<void*>(at)) U;
    } else {
      ::new (static_cast<void*>(at)) U(std::forward<Arguments>(arguments)...);
    }
  }

  template <typename U>
  bool operator==(const LargeArrayAllocator<U>&) const noexcept {
    return true;
  }
};

/// A vector of `LargeArrayAllocator` storage: `resize` leaves new numbers unwritten.
template <typename T>
using LargeArray = std::vector<T, LargeArrayAllocator<T>>;

}  // namespace orvanel::memory
