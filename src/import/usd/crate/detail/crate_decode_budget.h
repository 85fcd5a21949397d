#pragma once

#include "import/usd/crate/detail/crate_data_error.h"
#include "platform/memory/work_budget.h"

#include <cstdint>
#include <string>

namespace orvanel::import::usd::detail {

/// How many bytes decoding one crate file may materialise (token text, paths, arrays, values).
/// Crate files deduplicate and compress, so a small hostile file could otherwise ask for the
/// same large array once per field, or a compressed block that expands a thousandfold many times
/// over; every decoding step charges what it is about to allocate. What one layer decodes is
/// also charged to the stage's work budget, when there is one, so that many layers (or one
/// layer read many times) cannot add up without bound.
class CrateDecodeBudget {
 public:
  explicit CrateDecodeBudget(std::uint64_t bytes, memory::WorkBudget* stage = nullptr)
      : left_(bytes), stage_(stage) {}

  /// The budget for a file of `fileSize` bytes: generous for real files, whose decoded form is
  /// a small multiple of their size, and bounded for hostile ones.
  static CrateDecodeBudget forFile(std::uint64_t fileSize, memory::WorkBudget* stage = nullptr) {
    constexpr std::uint64_t base = std::uint64_t{128} << 20;
    return CrateDecodeBudget(base + 64 * fileSize, stage);
  }

  /// Takes `count` elements of `elementSize` bytes from the budget, or throws CrateDataError
  /// past the layer's limit (memory::WorkBudgetError past the stage's).
  void charge(std::uint64_t count, std::uint64_t elementSize = 1) {
    const std::uint64_t size = elementSize == 0 ? 0 : count;
    if (elementSize != 0 && size > left_ / elementSize) {
      throw CrateDataError("its data would expand beyond the memory a layer may use");
    }
    if (stage_ != nullptr) {
      stage_->charge(memory::WorkBudget::Measure::decodedBytes, size * elementSize);
    }
    left_ -= size * elementSize;
  }

  std::uint64_t left() const noexcept { return left_; }

 private:
  std::uint64_t left_;
  memory::WorkBudget* stage_;
};

}  // namespace orvanel::import::usd::detail
