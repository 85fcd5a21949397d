#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/tessellation/contour_tessellation.h"

namespace orvanel::sg {

/// The outline of one glyph in font units, its curves flattened: closed contours with the filled
/// region on their left (outer contours counter-clockwise, holes clockwise, y up), the rule that
/// fills them and the distance the pen moves on after the glyph.
struct GlyphOutline {
  std::vector<sg::Contour> contours;
  sg::WindingRule windingRule = sg::WindingRule::nonzero;
  double advance = 0.0;
};

/// A scalable font file opened with FreeType: the library instance and the face live and die with
/// this object. Outlines are read unscaled, in the font's own units, without hinting.
class FontFace {
 public:
  /// Opens the font; nothing when the file is missing or is not a scalable font FreeType reads.
  static std::unique_ptr<FontFace> open(const std::filesystem::path& path);

  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  /// Font units per em.
  double unitsPerEm() const;
  /// The glyph the font's character map gives the code point, or 0 when it has none.
  unsigned glyphIndex(char32_t codePoint) const;
  /// The kerning adjustment between two neighbouring glyphs in font units (0 without kerning).
  double kerning(unsigned leftGlyph, unsigned rightGlyph) const;
  /// The glyph's outline with curves flattened so no curve point lies farther than `tolerance`
  /// font units from its segments; nothing when FreeType cannot load the glyph.
  std::optional<GlyphOutline> outline(unsigned glyph, double tolerance) const;

 private:
  struct Handles;
  explicit FontFace(std::unique_ptr<Handles> handles);
  std::unique_ptr<Handles> handles_;
};

}  // namespace orvanel::sg
