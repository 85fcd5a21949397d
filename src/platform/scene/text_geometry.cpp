#include "platform/scene/text_geometry.h"

#include <unicode/utf8.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/font_face.h"
#include "platform/tessellation/contour_tessellation.h"

namespace orvanel::sg {

namespace {

// Collects the text's vertices (positions in scene units) and triangles.
class TextMeshBuilder {
 public:
  explicit TextMeshBuilder(double depth) : depth_(static_cast<float>(depth)) {}

  // Adds one glyph: its front face at z = depth facing +Z and, when extruded, its back face at
  // z = 0 facing −Z and the walls between them. `contours` are in scene units with the filled
  // region on their left.
  void addGlyph(const std::vector<sg::Contour>& contours, const sg::Triangulation& face) {
    addFace(face, depth_, +1.0F);
    if (depth_ > 0.0F) {
      addFace(face, 0.0F, -1.0F);
      for (const sg::Contour& contour : contours) {
        addWalls(contour);
      }
    }
  }

  std::shared_ptr<Geometry> finish() {
    std::vector<float> texcoords = planarTexcoords();
    auto geometry =
        Geometry::make({GeometrySource::make(GeometrySemantic::vertex, 3, std::move(positions_)),
                        GeometrySource::make(GeometrySemantic::normal, 3, std::move(normals_)),
                        GeometrySource::make(GeometrySemantic::texcoord, 2, std::move(texcoords))},
                       {GeometryElement::make(PrimitiveType::triangles, std::move(indices_))});
    geometry->setMaterials({Material::make()});
    return geometry;
  }

 private:
  std::uint32_t addVertex(glm::dvec2 xy, float z, glm::vec3 normal) {
    const auto index = static_cast<std::uint32_t>(positions_.size() / 3);
    positions_.insert(positions_.end(), {static_cast<float>(xy.x), static_cast<float>(xy.y), z});
    normals_.insert(normals_.end(), {normal.x, normal.y, normal.z});
    return index;
  }

  void addFace(const sg::Triangulation& face, float z, float facing) {
    const auto first = static_cast<std::uint32_t>(positions_.size() / 3);
    for (const glm::dvec2& v : face.vertices) {
      addVertex(v, z, {0.0F, 0.0F, facing});
    }
    // The triangulation winds counter-clockwise seen from +Z; a face seen from −Z turns it round.
    for (std::size_t i = 0; i + 2 < face.indices.size(); i += 3) {
      const std::uint32_t a = first + face.indices[i];
      const std::uint32_t b = first + face.indices[i + 1];
      const std::uint32_t c = first + face.indices[i + 2];
      if (facing > 0.0F) {
        indices_.insert(indices_.end(), {a, b, c});
      } else {
        indices_.insert(indices_.end(), {a, c, b});
      }
    }
  }

  // One flat quad per contour edge. With the filled region on the left of the direction of
  // travel, the outward normal points to the right.
  void addWalls(const sg::Contour& contour) {
    for (std::size_t i = 0; i < contour.size(); ++i) {
      const glm::dvec2 p = contour[i];
      const glm::dvec2 q = contour[(i + 1) % contour.size()];
      const glm::dvec2 d = q - p;
      const double length = glm::length(d);
      if (!(length > 0.0)) {
        continue;
      }
      const glm::vec3 normal(static_cast<float>(d.y / length), static_cast<float>(-d.x / length),
                             0.0F);
      const std::uint32_t p0 = addVertex(p, 0.0F, normal);
      const std::uint32_t q0 = addVertex(q, 0.0F, normal);
      const std::uint32_t q1 = addVertex(q, depth_, normal);
      const std::uint32_t p1 = addVertex(p, depth_, normal);
      indices_.insert(indices_.end(), {p0, q0, q1, p0, q1, p1});
    }
  }

  // Texture coordinates span the text's extent in x and y: u from 0 at the left, v from 0 at the
  // top.
  std::vector<float> planarTexcoords() const {
    float minX = std::numeric_limits<float>::max();
    float minY = minX;
    float maxX = std::numeric_limits<float>::lowest();
    float maxY = maxX;
    for (std::size_t i = 0; i < positions_.size(); i += 3) {
      minX = std::min(minX, positions_[i]);
      maxX = std::max(maxX, positions_[i]);
      minY = std::min(minY, positions_[i + 1]);
      maxY = std::max(maxY, positions_[i + 1]);
    }
    const float width = maxX > minX ? maxX - minX : 1.0F;
    const float height = maxY > minY ? maxY - minY : 1.0F;
    std::vector<float> texcoords;
    texcoords.reserve(positions_.size() / 3 * 2);
    for (std::size_t i = 0; i < positions_.size(); i += 3) {
      texcoords.push_back((positions_[i] - minX) / width);
      texcoords.push_back((maxY - positions_[i + 1]) / height);
    }
    return texcoords;
  }

  float depth_;
  std::vector<float> positions_;
  std::vector<float> normals_;
  std::vector<std::uint32_t> indices_;
};

}  // namespace

TextGeometryMaker::TextGeometryMaker() : TextGeometryMaker(detail::kTextFontPath) {}

TextGeometryMaker::TextGeometryMaker(const std::filesystem::path& fontPath)
    : font_(FontFace::open(fontPath)) {}

TextGeometryMaker::~TextGeometryMaker() = default;

std::shared_ptr<Geometry> TextGeometryMaker::make(std::string_view text,
                                                  const TextGeometryStyle& style) const {
  const double depth = std::isfinite(style.extrusionDepth) && style.extrusionDepth > 0.0
                           ? style.extrusionDepth
                           : 0.0;
  TextMeshBuilder builder(depth);
  if (!(std::isfinite(style.fontSize) && style.fontSize > 0.0) || text.empty()) {
    return builder.finish();
  }
  const FontFace* font = font_.get();
  if (font == nullptr) {
    return builder.finish();
  }
  const double scale = style.fontSize / font->unitsPerEm();
  const double tolerance = style.flatness / scale;  // in font units; see flattenQuadratic

  double pen = 0.0;  // font units along +X
  unsigned previousGlyph = 0;
  const auto length = static_cast<std::int32_t>(
      std::min<std::size_t>(text.size(), std::numeric_limits<std::int32_t>::max()));
  for (std::int32_t offset = 0; offset < length;) {
    UChar32 codePoint = 0;
    U8_NEXT(text.data(), offset, length, codePoint);
    if (codePoint < 0) {
      continue;  // a malformed sequence sets nothing
    }
    // Code points the font has no glyph for are skipped: no box, no advance.
    const unsigned glyph = font->glyphIndex(static_cast<char32_t>(codePoint));
    if (glyph == 0) {
      continue;
    }
    std::optional<GlyphOutline> outline = font->outline(glyph, tolerance);
    if (!outline) {
      continue;
    }
    if (previousGlyph != 0) {
      pen += font->kerning(previousGlyph, glyph);
    }
    previousGlyph = glyph;
    for (sg::Contour& contour : outline->contours) {
      for (glm::dvec2& p : contour) {
        p = glm::dvec2(pen + p.x, p.y) * scale;
      }
    }
    pen += outline->advance;
    const sg::Triangulation face = sg::triangulateContours(outline->contours, outline->windingRule);
    if (!face.indices.empty()) {
      builder.addGlyph(outline->contours, face);
    }
  }
  return builder.finish();
}

std::shared_ptr<Geometry> makeText(std::string_view text, const TextGeometryStyle& style) {
  return TextGeometryMaker().make(text, style);
}

}  // namespace orvanel::sg
