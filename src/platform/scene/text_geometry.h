#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/scene/geometry.h"

namespace orvanel::sg {

/// How `makeText` sets a string: the font size in scene units (the em height), the largest
/// distance a flattened glyph curve may stray from the true curve, and the depth of the
/// extrusion along +Z (0 makes flat, front-facing text).
struct TextGeometryStyle {
  double fontSize = 1.0;
  double flatness = 0.08;
  double extrusionDepth = 0.0;
};

/// Geometry of `text` (UTF-8) set on one line in the bundled bold sans-serif font, starting at
/// the origin on the baseline and running along +X, facing +Z, with vertex, normal and
/// texture-coordinate sources, one triangle element and one default material. Never null and
/// never throws for text or font reasons: a string with no drawable glyphs, or a font that cannot
/// be read, gives a geometry with no vertices.
std::shared_ptr<Geometry> makeText(std::string_view text, const TextGeometryStyle& style = {});

namespace detail {

/// The bundled font: DejaVu Sans Bold, which the install script guarantees at this path.
inline constexpr std::string_view kTextFontPath =
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

/// `makeText` set in the font read from `fontPath`.
std::shared_ptr<Geometry> makeTextInFont(std::string_view text, const TextGeometryStyle& style,
                                         const std::filesystem::path& fontPath);

}  // namespace detail

}  // namespace orvanel::sg
