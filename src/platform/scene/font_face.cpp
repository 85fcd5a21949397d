/*
 * Wraps one FreeType library instance and one face so glyphs can be looked up, kerned and turned
 * into flattened contours in unscaled font units. `open` hands the handles to the private
 * constructor only when the face is scalable and has a nonzero em size. `outline` loads a glyph
 * unscaled and lets FreeType walk it through `OutlineWalk`'s callbacks: each move starts a new
 * contour and each line or curve extends the last one. It then tidies the contours and reverses
 * TrueType ones, so the filled area lies on their left.
 */
#include "platform/scene/font_face.h"

// FreeType's headers named directly (what its FT_FREETYPE_H and FT_OUTLINE_H macros stand
// for), so that every include names its file.
#include <freetype/freetype.h>
#include <freetype/ftoutln.h>
#include <ft2build.h>

#include <algorithm>

#include "platform/scene/curve_flattening.h"

namespace orvanel::sg {

// Owns the FreeType pointers. A null pointer means that step never succeeded and is skipped on
// release. The face is released before the library that made it.
struct FontFace::Handles {
  FT_Library library = nullptr;
  FT_Face face = nullptr;

  Handles() = default;
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;
  ~Handles() {
    if (face != nullptr) {
      FT_Done_Face(face);
    }
    if (library != nullptr) {
      FT_Done_FreeType(library);
    }
  }
};

namespace {

glm::dvec2 point(const FT_Vector* v) {
  return {static_cast<double>(v->x), static_cast<double>(v->y)};
}

// Collects the flattened contours while FreeType walks an outline.
struct OutlineWalk {
  std::vector<sg::Contour> contours;
  double tolerance = 0.0;

  // Relies on FreeType opening every contour with `move_to` before any line or curve callback uses
  // it.
  sg::Contour& current() { return contours.back(); }

  static int moveTo(const FT_Vector* to, void* user) {
    auto& walk = *static_cast<OutlineWalk*>(user);
    walk.contours.push_back({point(to)});
    return 0;
  }
  static int lineTo(const FT_Vector* to, void* user) {
    auto& walk = *static_cast<OutlineWalk*>(user);
    walk.current().push_back(point(to));
    return 0;
  }
  static int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto& walk = *static_cast<OutlineWalk*>(user);
    // The curve starts at the contour's last point, which the flattening does not append again.
    // Returning 0 lets the decomposition go on.
    flattenQuadratic(walk.current().back(), point(control), point(to), walk.tolerance,
                     walk.current());
    return 0;
  }
  static int cubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to,
                     void* user) {
    auto& walk = *static_cast<OutlineWalk*>(user);
    flattenCubic(walk.current().back(), point(control1), point(control2), point(to), walk.tolerance,
                 walk.current());
    return 0;
  }
};

// Drops repeated points (a contour's walk ends where it started) and contours that enclose
// nothing.
void tidy(std::vector<sg::Contour>& contours) {
  for (sg::Contour& contour : contours) {
    // `std::unique` drops only neighbouring repeats. A walk A, B, B, C, A becomes A, B, C, A here,
    // and the loop below trims the closing A to leave A, B, C.
    contour.erase(std::unique(contour.begin(), contour.end()), contour.end());
    while (contour.size() > 1 && contour.back() == contour.front()) {
      contour.pop_back();
    }
  }
  // Fewer than three distinct points enclose no area.
  std::erase_if(contours, [](const sg::Contour& contour) { return contour.size() < 3; });
}

}  // namespace

FontFace::FontFace(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}

FontFace::~FontFace() = default;

std::unique_ptr<FontFace> FontFace::open(const std::filesystem::path& path) {
  auto handles = std::make_unique<Handles>();
  // Reset so that `~Handles` does not release a library that was never made.
  if (FT_Init_FreeType(&handles->library) != 0) {
    handles->library = nullptr;
    return nullptr;
  }
  if (FT_New_Face(handles->library, path.c_str(), 0, &handles->face) != 0) {
    handles->face = nullptr;
    return nullptr;
  }
  // Returning here lets `~Handles` release both the face and the library.
  if (!FT_IS_SCALABLE(handles->face) || handles->face->units_per_EM == 0) {
    return nullptr;
  }
  return std::unique_ptr<FontFace>(new FontFace(std::move(handles)));
}

double FontFace::unitsPerEm() const {
  return handles_->face->units_per_EM;
}

unsigned FontFace::glyphIndex(char32_t codePoint) const {
  return FT_Get_Char_Index(handles_->face, codePoint);
}

double FontFace::kerning(unsigned leftGlyph, unsigned rightGlyph) const {
  if (!FT_HAS_KERNING(handles_->face)) {
    return 0.0;
  }
  FT_Vector delta{};
  // `FT_KERNING_UNSCALED` keeps the delta in font units, the same units `outline` and `unitsPerEm`
  // use.
  if (FT_Get_Kerning(handles_->face, leftGlyph, rightGlyph, FT_KERNING_UNSCALED, &delta) != 0) {
    return 0.0;
  }
  return static_cast<double>(delta.x);
}

std::optional<GlyphOutline> FontFace::outline(unsigned glyph, double tolerance) const {
  FT_Face face = handles_->face;
  // `FT_LOAD_NO_SCALE` keeps coordinates in font units without hinting. A glyph stored as a bitmap
  // has no outline and gives nothing.
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) != 0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
    return std::nullopt;
  }
  FT_Outline& outline = face->glyph->outline;
  OutlineWalk walk;
  walk.tolerance = tolerance;
  // A shift and delta of 0 pass coordinates through unchanged.
  const FT_Outline_Funcs funcs{
      .move_to = &OutlineWalk::moveTo,
      .line_to = &OutlineWalk::lineTo,
      .conic_to = &OutlineWalk::conicTo,
      .cubic_to = &OutlineWalk::cubicTo,
      .shift = 0,
      .delta = 0,
  };
  if (FT_Outline_Decompose(&outline, &funcs, &walk) != 0) {
    return std::nullopt;
  }
  tidy(walk.contours);
  // TrueType fills to the right of a contour's direction, PostScript outlines to the left.
  if (FT_Outline_Get_Orientation(&outline) == FT_ORIENTATION_TRUETYPE) {
    for (sg::Contour& contour : walk.contours) {
      std::reverse(contour.begin(), contour.end());
    }
  }
  GlyphOutline result;
  result.contours = std::move(walk.contours);
  // Only FreeType's even-odd flag selects the odd rule; every other outline fills by nonzero
  // winding.
  result.windingRule = (outline.flags & FT_OUTLINE_EVEN_ODD_FILL) != 0 ? sg::WindingRule::odd
                                                                       : sg::WindingRule::nonzero;
  // The advance is in font units too, because the glyph was loaded unscaled.
  result.advance = static_cast<double>(face->glyph->advance.x);
  return result;
}

}  // namespace orvanel::sg
