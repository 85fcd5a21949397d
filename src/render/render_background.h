#pragma once

#include <optional>

#include "render/render_rgba_color.h"

namespace orvanel {

/// What is behind the model: one colour, or nothing (PNG pixels outside the model stay fully
/// transparent). It has no JSON form.
class RenderBackground {
 public:
  static RenderBackground color(RenderRGBAColor color) { return RenderBackground(color); }
  static RenderBackground transparent() { return RenderBackground(std::nullopt); }

  bool isTransparent() const { return !color_.has_value(); }
  /// The colour of a `color` background, nothing for `transparent`.
  const std::optional<RenderRGBAColor>& colorValue() const { return color_; }

  /// Two colours are equal when their colours are; transparent equals only transparent (a
  /// colour with alpha 0 is still a colour).
  friend bool operator==(const RenderBackground&, const RenderBackground&) = default;

 private:
  explicit RenderBackground(std::optional<RenderRGBAColor> color) : color_(color) {}
  std::optional<RenderRGBAColor> color_;
};

}  // namespace orvanel
