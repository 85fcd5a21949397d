#include "platform/gpu/color_space.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace orvanel::gpu::detail {
namespace {

// Values of the sRGB transfer curve as its standard tabulates them (IEC 61966-2-1), written out
// rather than computed, so that a wrong exponent, offset or threshold shows.
struct CurvePoint {
  const char* label;
  double linear;
  std::uint8_t encoded;
};

// Linear light and the byte it rounds to.
constexpr CurvePoint kEncoding[] = {
    {"black", 0.0, 0},
    {"on the linear segment", 0.001, 3},
    {"at the segment's end", 0.0031308, 10},
    {"middle grey card", 0.18, 118},
    {"half light", 0.5, 188},
    {"white", 1.0, 255},
};

// Bytes and the linear light they decode to exactly.
constexpr CurvePoint kDecoding[] = {
    {"on the linear segment", 0.0030353, 10},
    {"quarter code", 0.0512695, 64},
    {"half code", 0.2158605, 128},
    {"three quarter code", 0.5271151, 192},
    {"white", 1.0, 255},
};

TEST(ColorSpaceTest, LinearLightBecomesTheStandardsSrgbBytes) {
  for (const CurvePoint& point : kEncoding) {
    SCOPED_TRACE(point.label);
    EXPECT_EQ(linearToSrgbByte(point.linear), point.encoded);
  }
  for (const CurvePoint& point : kDecoding) {
    SCOPED_TRACE(point.label);
    EXPECT_EQ(linearToSrgbByte(point.linear), point.encoded);
  }
  // Outside 0…1 the bytes clamp.
  EXPECT_EQ(linearToSrgbByte(-0.5), 0);
  EXPECT_EQ(linearToSrgbByte(7.0), 255);
}

TEST(ColorSpaceTest, SrgbBytesDecodeToTheStandardsLinearLight) {
  for (const CurvePoint& point : kDecoding) {
    SCOPED_TRACE(point.label);
    EXPECT_NEAR(srgbToLinear(point.encoded / 255.0), point.linear, 5e-7);
  }
}

}  // namespace
}  // namespace orvanel::gpu::detail
