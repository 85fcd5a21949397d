#include "import/usd/schema/texture_output_mapping.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "import/usd/schema/value_reading.h"

namespace orvanel::loaders::usd {
namespace {

constexpr int kRed = 0;
constexpr int kAlpha = 3;

// The scale and bias a normal map sampled by the renderer already carries (n = 2 × texel − 1).
constexpr double kNormalScale = 2.0;
constexpr double kNormalBias = -1.0;

// The channels of the texture's output the slot reads: a bitmask over r, g, b, a.
unsigned readChannels(const TextureOutputMapping& mapping, TextureSlotLayout layout) {
  if (mapping.channel && layout != TextureSlotLayout::normal) {
    return 1u << *mapping.channel;
  }
  switch (layout) {
    case TextureSlotLayout::number:
      return 1u << kRed;
    case TextureSlotLayout::alpha:
      return 1u << kAlpha;
    case TextureSlotLayout::color:
    case TextureSlotLayout::normal:
      break;
  }
  return 0b0111u;
}

// The channel of the texture's output that lands in output channel `o` of the mapped image.
int sourceChannel(const TextureOutputMapping& mapping, TextureSlotLayout layout, int o) {
  return mapping.channel && layout != TextureSlotLayout::normal ? *mapping.channel : o;
}

// The encoding a slot's image is sampled with: sRGB for colours, linear otherwise.
TexelEncoding samplingEncoding(TextureSlotLayout layout) {
  return layout == TextureSlotLayout::color ? TexelEncoding::srgb : TexelEncoding::linear;
}

bool isOpaque(const image::RgbaImage& image) {
  for (std::size_t i = kAlpha; i < image.pixels.size(); i += 4) {
    if (image.pixels[i] != 255) {
      return false;
    }
  }
  return true;
}

// Whether the decoded image, sampled as `layout` is, already means what `mapping` says.
bool mapsToItself(const image::RgbaImage& image, const TextureOutputMapping& mapping,
                  TextureSlotLayout layout) {
  const unsigned read = readChannels(mapping, layout);
  if ((read & 0b0111u) != 0 &&
      mapping.encoding.value_or(samplingEncoding(layout)) != samplingEncoding(layout)) {
    return false;
  }
  const bool normal = layout == TextureSlotLayout::normal;
  for (int c = 0; c < 4; ++c) {
    if ((read & (1u << c)) != 0 && (mapping.scale[c] != (normal ? kNormalScale : 1.0) ||
                                    mapping.bias[c] != (normal ? kNormalBias : 0.0))) {
      return false;
    }
  }
  switch (layout) {
    case TextureSlotLayout::color:
      return !mapping.channel && isOpaque(image);
    case TextureSlotLayout::number:
      return mapping.channel.value_or(kRed) == kRed;
    case TextureSlotLayout::alpha:
      return mapping.channel.value_or(kAlpha) == kAlpha;
    case TextureSlotLayout::normal:
      break;
  }
  return true;
}

double linearFromSrgb(double encoded) {
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

std::uint8_t byteOf(double value) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

}  // namespace

std::optional<glm::dvec4> constantOutput(const TextureOutputMapping& mapping,
                                         TextureSlotLayout layout) {
  if (layout == TextureSlotLayout::normal) {
    return std::nullopt;
  }
  const unsigned read = readChannels(mapping, layout);
  for (int c = 0; c < 4; ++c) {
    if ((read & (1u << c)) != 0 && mapping.scale[c] != 0.0) {
      return std::nullopt;
    }
  }
  glm::dvec4 result(1.0);
  for (int o = 0; o < 4; ++o) {
    const int c = sourceChannel(mapping, layout, o);
    if ((o < kAlpha || layout == TextureSlotLayout::alpha) && (read & (1u << c)) != 0) {
      result[o] = mapping.bias[c];
    }
  }
  return result;
}

std::optional<image::RgbaImage> mapTexels(const image::RgbaImage& image,
                                          const TextureOutputMapping& mapping,
                                          TextureSlotLayout layout) {
  if (mapsToItself(image, mapping, layout)) {
    return std::nullopt;
  }
  // One table per output channel from the source byte to the byte written.
  std::array<std::array<std::uint8_t, 256>, 4> tables{};
  std::array<int, 4> sources{};
  const unsigned read = readChannels(mapping, layout);
  const TexelEncoding encoding = mapping.encoding.value_or(samplingEncoding(layout));
  for (int o = 0; o < 4; ++o) {
    const int c = sourceChannel(mapping, layout, o);
    sources[o] = c;
    const bool written = o < kAlpha || layout == TextureSlotLayout::alpha;
    for (int byte = 0; byte < 256; ++byte) {
      if (!written || (read & (1u << c)) == 0) {
        tables[o][byte] = 255;
        continue;
      }
      const double texel = byte / 255.0;
      const bool srgb = c < kAlpha && encoding == TexelEncoding::srgb;
      const double value =
          (srgb ? linearFromSrgb(texel) : texel) * mapping.scale[c] + mapping.bias[c];
      double stored = value;
      if (layout == TextureSlotLayout::normal && o < kAlpha) {
        stored = (value - kNormalBias) / kNormalScale;
      } else if (layout == TextureSlotLayout::color && o < kAlpha) {
        stored = srgbFromLinear(value);
      }
      tables[o][byte] = byteOf(stored);
    }
  }
  image::RgbaImage result(image.width, image.height);
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    for (int o = 0; o < 4; ++o) {
      result.pixels[i + o] = tables[o][image.pixels[i + sources[o]]];
    }
  }
  return result;
}

}  // namespace orvanel::loaders::usd
