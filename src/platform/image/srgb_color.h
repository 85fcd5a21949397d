#pragma once

namespace orvanel::image {

/// A colour with components from 0 to 1 in the sRGB colour space, straight (not premultiplied)
/// alpha.
struct SrgbColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  friend constexpr bool operator==(const SrgbColor&, const SrgbColor&) = default;
};

}  // namespace orvanel::image
