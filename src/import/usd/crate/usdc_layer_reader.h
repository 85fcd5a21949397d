#pragma once

#include "import/usd/layer/layer.h"
#include "platform/memory/work_budget.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace orvanel::import::usd {

/// True when `bytes` start like a USDC (crate) file, the binary form a .usd file may also take.
bool isUsdcData(std::span<const std::uint8_t> bytes);

/// Reads a USDC (crate) file of any version from 0.0.1 to 0.13.0 into a layer: its specs at
/// their paths with every field the layer can hold (fields of types it cannot hold are left
/// out). `identifier` names the layer and appears in errors. Every offset, count and size is
/// checked against `bytes`, nested values are limited in depth and the decoded data in size.
/// Throws `detail::UsdcReadError` when the bytes are not a crate file or are damaged, or decode to
/// more than a layer may use; std::bad_alloc when memory runs out.
Layer readUsdcLayer(std::span<const std::uint8_t> bytes, std::string_view identifier);
/// As above, charging what is decoded to the stage's budget too: past its limit
/// memory::WorkBudgetError ends the read.
Layer readUsdcLayer(std::span<const std::uint8_t> bytes, std::string_view identifier,
                    memory::WorkBudget& stage);

}  // namespace orvanel::import::usd
