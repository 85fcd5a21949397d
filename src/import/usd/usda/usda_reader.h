#pragma once

#include "import/usd/layer/layer.h"

#include <cstddef>
#include <string_view>

namespace orvanel::import::usd {

/// The largest USDA text the reader accepts (256 MiB).
inline constexpr std::size_t kMaxUsdaTextBytes = std::size_t{256} << 20;

/// Reads USDA text ("#usda 1.0" and what follows) into a layer named `identifier` (the file
/// name used in messages). Throws detail::UsdaParseError naming the file, the problem, its line and
/// column when the text is not USDA, breaks the grammar, is larger than kMaxUsdaTextBytes,
/// nests deeper or holds more specs, samples and entries than the reader allows.
Layer readUsdaLayer(std::string_view text, std::string_view identifier);

}  // namespace orvanel::import::usd
