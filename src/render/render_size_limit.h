#pragma once

#include <cstdint>

namespace orvanel {

/// The largest picture the program renders, whether a single view, a contact sheet or a pose
/// page: at most this many pixels a side...
inline constexpr std::int64_t kMaximumRenderSide = 8192;
/// ...and at most this many pixels in all (16 megapixels).
inline constexpr std::int64_t kMaximumRenderPixels = 16'777'216;

/// True when both sides are at least 1 and at most kMaximumRenderSide and the picture has at
/// most kMaximumRenderPixels pixels.
constexpr bool fitsRenderSizeLimit(std::int64_t width, std::int64_t height) {
  // Both sides are checked first, so the product cannot overflow.
  return width >= 1 && height >= 1 && width <= kMaximumRenderSide && height <= kMaximumRenderSide &&
         width * height <= kMaximumRenderPixels;
}

}  // namespace orvanel
