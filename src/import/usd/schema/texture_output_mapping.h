#pragma once

#include <optional>

#include <glm/glm.hpp>

#include "platform/scene/material_property.h"

namespace orvanel::import::usd {

/// How a material slot of ours reads its image, so that what a texture hands an input can be laid
/// out the way the renderer samples it.
enum class TextureSlotLayout {
  /// A colour (diffuse, emission): sRGB-encoded rgb, alpha as is.
  color,
  /// A number in red (metalness, roughness, occlusion), linear.
  number,
  /// A tangent-space normal in rgb, encoded n × 0.5 + 0.5.
  normal,
  /// A coverage in alpha (opacity), linear.
  alpha,
};

/// How texel bytes are decoded into values before scale and bias apply.
enum class TexelEncoding {
  srgb,
  linear,
};

/// What a UsdUVTexture hands one input: its texels decoded, each channel multiplied by `scale` and
/// offset by `bias`, and of the result either the whole rgba (`channel` unset) or one channel
/// (0 to 3 for the r, g, b and a outputs).
struct TextureOutputMapping {
  std::optional<int> channel;
  glm::dvec4 scale{1.0};
  glm::dvec4 bias{0.0};
  /// How the rgb bytes are decoded (alpha is always linear); unset, as the slot samples them.
  std::optional<TexelEncoding> encoding;
};

/// The constant the texture gives when its scale is zero on every channel the slot reads, as
/// linear rgba (alpha 1 where the slot reads none), else nothing. Normal maps are never folded.
std::optional<glm::dvec4> constantOutput(const TextureOutputMapping& mapping,
                                         TextureSlotLayout layout);

/// Makes `property`, which shows a texture's image, read it as `mapping` says and as `layout`
/// lays it out, when the image is sampled: the texels decoded as the mapping's encoding says (else
/// as the slot samples them), each output channel taken from the channel the mapping names,
/// scaled and offset, clamped to what the slot holds (0 … 1, a normal −1 … 1), and colours and
/// numbers opaque, since the texture's alpha is an output of its own. The image itself is
/// shared as decoded.
void applyOutputMapping(sg::MaterialProperty& property, const TextureOutputMapping& mapping,
                        TextureSlotLayout layout);

}  // namespace orvanel::import::usd
