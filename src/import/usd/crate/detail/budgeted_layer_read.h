#pragma once

#include "import/usd/crate/detail/crate_decode_budget.h"
#include "import/usd/layer/layer.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace orvanel::import::usd::detail {

/// `readUsdcLayer` with a budget of the caller's choosing instead of the one for the file's
/// size, so tests can show the budget at work without gigabytes of data.
Layer readUsdcLayerWithBudget(std::span<const std::uint8_t> bytes, std::string_view identifier,
                              CrateDecodeBudget budget);

}  // namespace orvanel::import::usd::detail
