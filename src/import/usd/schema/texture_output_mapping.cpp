#include "import/usd/schema/texture_output_mapping.h"

namespace orvanel::import::usd {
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

void applyOutputMapping(sg::MaterialProperty& property, const TextureOutputMapping& mapping,
                        TextureSlotLayout layout) {
  const unsigned read = readChannels(mapping, layout);
  const bool normal = layout == TextureSlotLayout::normal;
  glm::dmat4 channels(0.0);
  glm::dvec4 offset(1.0);  // what is not read is 1
  for (int o = 0; o < 4; ++o) {
    const int c = sourceChannel(mapping, layout, o);
    if ((o == kAlpha && layout != TextureSlotLayout::alpha) || (read & (1u << c)) == 0) {
      continue;
    }
    // value = texel[c] × scale + bias; a normal is held as n × 0.5 + 0.5, as the renderer reads
    // normal maps.
    channels[c][o] = normal ? mapping.scale[c] * -kNormalBias / kNormalScale : mapping.scale[c];
    offset[o] = normal ? (mapping.bias[c] - kNormalBias) / kNormalScale : mapping.bias[c];
  }
  property.imageChannels = channels;
  property.imageOffset = offset;
  property.imageEncoding =
      mapping.encoding.value_or(samplingEncoding(layout)) == TexelEncoding::srgb
          ? sg::ImageEncoding::srgb
          : sg::ImageEncoding::linear;
}

}  // namespace orvanel::import::usd
