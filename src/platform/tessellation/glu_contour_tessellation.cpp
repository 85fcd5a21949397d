#include "platform/tessellation/contour_tessellation.h"

#include <GL/glu.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <memory>

namespace orvanel::sg {

namespace {

// What the tessellator's callbacks fill in. Vertex data pointers carry vertex indices, so the
// corners the tessellator makes where edges cross need no storage of their own beyond
// `result.vertices`.
struct TessellationState {
  Triangulation result;
  std::vector<std::uint32_t> primitive;  // indices of the triangle list being emitted
  bool failed = false;
};

void* indexToData(std::size_t index) {
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(index));
}

std::uint32_t dataToIndex(void* data) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(data));
}

void GLAPIENTRY onBegin(GLenum /*type*/, void* state) {
  // An edge-flag callback is registered, so the tessellator emits plain triangle lists only.
  static_cast<TessellationState*>(state)->primitive.clear();
}

void GLAPIENTRY onEdgeFlag(GLboolean /*flag*/, void* /*state*/) {}

void GLAPIENTRY onVertex(void* vertexData, void* state) {
  static_cast<TessellationState*>(state)->primitive.push_back(dataToIndex(vertexData));
}

void GLAPIENTRY onCombine(GLdouble coordinates[3], void* /*neighbours*/[4], GLfloat /*weights*/[4],
                          void** outData, void* state) {
  auto& vertices = static_cast<TessellationState*>(state)->result.vertices;
  *outData = indexToData(vertices.size());
  vertices.emplace_back(coordinates[0], coordinates[1]);
}

void GLAPIENTRY onEnd(void* state) {
  auto& s = *static_cast<TessellationState*>(state);
  const std::vector<glm::dvec2>& v = s.result.vertices;
  for (std::size_t i = 0; i + 2 < s.primitive.size(); i += 3) {
    std::uint32_t a = s.primitive[i];
    std::uint32_t b = s.primitive[i + 1];
    std::uint32_t c = s.primitive[i + 2];
    const glm::dvec2 ab = v[b] - v[a];
    const glm::dvec2 ac = v[c] - v[a];
    const double twiceArea = ab.x * ac.y - ab.y * ac.x;
    if (twiceArea == 0.0) {
      continue;  // a sliver where edges touch covers no pixel
    }
    if (twiceArea < 0.0) {
      std::swap(b, c);  // regions of negative winding come out clockwise
    }
    s.result.indices.insert(s.result.indices.end(), {a, b, c});
  }
  s.primitive.clear();
}

void GLAPIENTRY onError(GLenum /*error*/, void* state) {
  static_cast<TessellationState*>(state)->failed = true;
}

struct TessellatorDeleter {
  void operator()(GLUtesselator* tessellator) const { gluDeleteTess(tessellator); }
};

}  // namespace

Triangulation triangulateContours(const std::vector<Contour>& contours, WindingRule windingRule) {
  TessellationState state;
  std::size_t pointCount = 0;
  for (const Contour& contour : contours) {
    for (const glm::dvec2& point : contour) {
      if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
        return {};
      }
    }
    if (contour.size() >= 3) {
      pointCount += contour.size();
    }
  }
  if (pointCount == 0) {
    return {};
  }

  const std::unique_ptr<GLUtesselator, TessellatorDeleter> tessellator(gluNewTess());
  if (!tessellator) {
    return {};
  }
  GLUtesselator* tess = tessellator.get();
  using Callback = void(GLAPIENTRY*)();
  gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(&onBegin));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(&onEdgeFlag));
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&onVertex));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&onCombine));
  gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<Callback>(&onEnd));
  gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(&onError));
  gluTessProperty(
      tess, GLU_TESS_WINDING_RULE,
      windingRule == WindingRule::odd ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO);
  gluTessNormal(tess, 0.0, 0.0, 1.0);

  // The tessellator keeps pointers to the coordinates until the polygon ends.
  std::vector<std::array<GLdouble, 3>> coordinates;
  coordinates.reserve(pointCount);
  state.result.vertices.reserve(pointCount);
  gluTessBeginPolygon(tess, &state);
  for (const Contour& contour : contours) {
    if (contour.size() < 3) {
      continue;
    }
    gluTessBeginContour(tess);
    for (const glm::dvec2& point : contour) {
      const std::size_t index = state.result.vertices.size();
      state.result.vertices.push_back(point);
      coordinates.push_back({point.x, point.y, 0.0});
      gluTessVertex(tess, coordinates.back().data(), indexToData(index));
    }
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
  if (state.failed) {
    return {};
  }
  return std::move(state.result);
}

}  // namespace orvanel::sg
