/*
 * Converts between IEEE binary16 bits and float by moving the sign, exponent and mantissa fields
 * directly, with round-to-nearest-even on narrowing. It also defines equality for `Value`,
 * `TimeSamples` and `Reference`, comparing the held variant, the sample map and each member in
 * turn.
 */
#include "import/usd/layer/value.h"

#include <bit>
#include <cmath>

namespace orvanel::import::usd {

float halfToFloat(Half value) {
  // The sign moves from bit 15 to bit 31. The exponent is rebiased by 112 (127 − 15), and the
  // mantissa is widened by 13 bits. For 0x3C00: (15+112)<<23 gives 1.0f.
  const std::uint32_t sign = static_cast<std::uint32_t>(value.bits & 0x8000u) << 16;
  const std::uint32_t exponent = (value.bits >> 10) & 0x1fu;
  const std::uint32_t mantissa = value.bits & 0x3ffu;
  if (exponent == 0) {
    // Zero or subnormal: mantissa × 2^-24, exact in float.
    const float magnitude = std::ldexp(static_cast<float>(mantissa), -24);
    return sign != 0 ? -magnitude : magnitude;
  }
  if (exponent == 0x1f) {
    // An all-ones exponent is infinity or NaN, and the mantissa moves into the high bits so a NaN
    // stays a NaN.
    return std::bit_cast<float>(sign | 0x7f800000u | (mantissa << 13));
  }
  return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
}

Half floatToHalf(float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
  const std::uint32_t exponent = (bits >> 23) & 0xffu;
  std::uint32_t mantissa = bits & 0x7fffffu;
  if (exponent == 0xff) {
    // Infinity, or NaN kept quiet and non-zero.
    const std::uint16_t nan =
        mantissa != 0 ? static_cast<std::uint16_t>(0x200u | (mantissa >> 13)) : 0;
    return Half{static_cast<std::uint16_t>(sign | 0x7c00u | nan)};
  }
  const int unbiased = static_cast<int>(exponent) - 127;
  // Too large for half: the result becomes infinity with the sign kept.
  if (unbiased > 15) {
    return Half{static_cast<std::uint16_t>(sign | 0x7c00u)};
  }
  // Below half of the smallest subnormal, 2^-24, so the result becomes a signed zero.
  if (unbiased < -25) {
    return Half{sign};
  }
  std::uint32_t halfBits = 0;
  int shift = 0;
  if (unbiased < -14) {
    // Subnormal half: the implicit one joins the mantissa, shifted further.
    mantissa |= 0x800000u;
    // For example, unbiased −15 gives shift 14. The deepest case, −25, gives shift 24.
    shift = 13 + (-14 - unbiased);
    halfBits = 0;
  } else {
    shift = 13;
    halfBits = static_cast<std::uint32_t>(unbiased + 15) << 10;
  }
  const std::uint32_t kept = mantissa >> shift;
  const std::uint32_t rest = mantissa & ((1u << shift) - 1);
  const std::uint32_t halfway = 1u << (shift - 1);
  std::uint32_t result = halfBits + kept;
  // Rounds up past the halfway point, and on an exact tie only when the kept bits are odd, so ties
  // go to even.
  if (rest > halfway || (rest == halfway && (kept & 1u) != 0)) {
    ++result;  // a carry into the exponent is the correct rounding, up to infinity
  }
  return Half{static_cast<std::uint16_t>(sign | result)};
}

bool operator==(const Value& a, const Value& b) {
  return a.storage_ == b.storage_;
}

bool operator==(const TimeSamples& a, const TimeSamples& b) {
  return a.samples == b.samples;
}

bool operator==(const Reference& a, const Reference& b) {
  return a.assetPath == b.assetPath && a.primPath == b.primPath && a.layerOffset == b.layerOffset &&
         a.customData == b.customData;
}

}  // namespace orvanel::import::usd
