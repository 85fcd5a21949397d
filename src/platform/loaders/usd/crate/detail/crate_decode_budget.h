#pragma once

#include "platform/loaders/usd/crate/detail/crate_data_error.h"

#include <cstdint>
#include <string>

namespace orvanel::loaders::usd::detail {

/// How many bytes decoding one crate file may materialise in all (token text, paths, arrays,
/// values). Crate files deduplicate and compress, so a small hostile file could otherwise ask
/// for the same large array once per field, or a compressed block that expands a thousandfold
/// many times over; every decoding step charges what it is about to allocate.
class CrateDecodeBudget {
 public:
  explicit CrateDecodeBudget(std::uint64_t bytes) : left_(bytes) {}

  /// The budget for a file of `fileSize` bytes: generous for real files, whose decoded form is
  /// a small multiple of their size, and bounded for hostile ones.
  static CrateDecodeBudget forFile(std::uint64_t fileSize) {
    constexpr std::uint64_t base = std::uint64_t{128} << 20;
    return CrateDecodeBudget(base + 64 * fileSize);
  }

  /// Takes `count` elements of `elementSize` bytes from the budget, or throws.
  void charge(std::uint64_t count, std::uint64_t elementSize = 1) {
    const std::uint64_t size = elementSize == 0 ? 0 : count;
    if (elementSize != 0 && size > left_ / elementSize) {
      throw CrateDataError("its data would expand beyond the memory a layer may use");
    }
    left_ -= size * elementSize;
  }

  std::uint64_t left() const noexcept { return left_; }

 private:
  std::uint64_t left_;
};

}  // namespace orvanel::loaders::usd::detail
