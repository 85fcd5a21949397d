/*
 * Turns a BasisCurves prim into one line geometry. layOut splits the points into per-curve spans
 * by curveVertexCounts, and stepsPerSegment picks one step count for the whole prim. Each span's
 * positions are then evaluated into the drawn points, and index pairs join consecutive points.
 * Varying display colours and opacities are evaluated afterwards by alongCurves over the same
 * spans, which needs each span's firstDrawn and drawnCount already set by the position pass.
 */
#include "import/usd/schema/basis_curves_conversion.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "import/usd/schema/basis_curve_evaluation.h"
#include "import/usd/schema/primvar_values.h"
#include "import/usd/schema/value_reading.h"

namespace orvanel::import::usd {
namespace {

constexpr int kStepsPerSegment = 16;
// Cubic segments are drawn in fewer steps when they would make more points than this.
constexpr std::size_t kMaximumEvaluatedPoints = 2'000'000;

/// One curve of the prim: its form, where its vertices and varying values start, its segments,
/// and where its drawn points start and how many there are.
struct CurveSpan {
  CurveForm form;
  std::size_t firstVertex = 0;
  std::size_t vertexCount = 0;
  // Offset of this curve's first value in a varying primvar, summed by curveVaryingCount over the
  // curves before it in their drawn form.
  std::size_t firstVarying = 0;
  std::size_t segmentCount = 0;
  // layOut leaves this and drawnCount at 0; the position pass in convertBasisCurves sets them.
  std::size_t firstDrawn = 0;
  std::size_t drawnCount = 0;
};

CurveForm declaredForm(const StagePrim& curves) {
  CurveForm form;
  // An unknown wrap string falls back to nonperiodic, as an unauthored one does.
  const std::string wrap = readText(curves.value("wrap")).value_or("nonperiodic");
  form.wrap = wrap == "periodic" ? CurveWrap::periodic
              : wrap == "pinned" ? CurveWrap::pinned
                                 : CurveWrap::nonperiodic;
  // type defaults to cubic, and a cubic curve's basis defaults to bezier.
  if (readText(curves.value("type")).value_or("cubic") == "linear") {
    return form;
  }
  const std::string basis = readText(curves.value("basis")).value_or("bezier");
  form.basis = basis == "bezier"       ? CurveBasis::bezier
               : basis == "bspline"    ? CurveBasis::bspline
               : basis == "catmullRom" ? CurveBasis::catmullRom
                                       : CurveBasis::linear;  // drawn through its vertices
  return form;
}

// The curves of the prim, laid out: each counted curve that the points cover, in order.
std::vector<CurveSpan> layOut(const StagePrim& curves, std::size_t pointCount) {
  std::vector<std::int32_t> countStorage;
  const auto counts = readInt32Array(curves.value("curveVertexCounts"), countStorage);
  const CurveForm declared = declaredForm(curves);
  std::vector<CurveSpan> spans;
  std::size_t vertex = 0;
  std::size_t varying = 0;
  // Without curveVertexCounts, the whole point array is one curve.
  const std::size_t curveCount = counts ? counts->size() : 1;
  for (std::size_t c = 0; c < curveCount; ++c) {
    const std::int64_t count = counts ? (*counts)[c] : static_cast<std::int64_t>(pointCount);
    // vertex never passes pointCount, so the subtraction cannot wrap. Testing count < 0 first
    // keeps the unsigned cast meaningful. The first curve that is negative or runs past the points
    // ends the layout, and the curves after it are dropped.
    if (count < 0 || static_cast<std::uint64_t>(count) > pointCount - vertex) {
      break;
    }
    CurveSpan span;
    span.form = declared;
    span.firstVertex = vertex;
    span.vertexCount = static_cast<std::size_t>(count);
    span.firstVarying = varying;
    span.segmentCount = curveSegmentCount(span.form, span.vertexCount);
    if (span.segmentCount == 0) {
      // Too few or too many vertices for whole segments: drawn through its control vertices.
      span.form = {CurveBasis::linear, declared.wrap == CurveWrap::periodic
                                           ? CurveWrap::periodic
                                           : CurveWrap::nonperiodic};
      span.segmentCount = curveSegmentCount(span.form, span.vertexCount);
    }
    vertex += span.vertexCount;
    // The varying offset advances by the form the curve is drawn with, not the declared one.
    varying += curveVaryingCount(span.form, span.segmentCount);
    spans.push_back(span);
  }
  return spans;
}

int stepsPerSegment(const std::vector<CurveSpan>& spans) {
  std::size_t cubicSegments = 0;
  for (const CurveSpan& span : spans) {
    // Only cubic segments count toward the point budget; linear curves add their vertices whatever
    // the step count.
    cubicSegments += span.form.basis == CurveBasis::linear ? 0 : span.segmentCount;
  }
  if (cubicSegments == 0) {
    return kStepsPerSegment;
  }
  // 250,000 cubic segments give 2,000,000 / 250,000 = 8 steps. 10,000 segments give 200, clamped
  // to 16. Over 2,000,000 segments give 0, clamped to 1. One count serves every curve, and the
  // primvars later evaluated with it match the positions.
  return static_cast<int>(
      std::clamp<std::size_t>(kMaximumEvaluatedPoints / cubicSegments, 1, kStepsPerSegment));
}

// A primvar's values at every drawn point, or nothing when it does not cover the curves.
std::vector<glm::dvec4> alongCurves(const std::optional<PrimvarValues>& primvar,
                                    const std::vector<CurveSpan>& spans, int steps) {
  if (!primvar) {
    return {};
  }
  const std::vector<glm::dvec4>& values = primvar->values;
  std::vector<glm::dvec4> drawn;
  for (std::size_t c = 0; c < spans.size(); ++c) {
    const CurveSpan& span = spans[c];
    const std::size_t before = drawn.size();
    switch (primvar->spread) {
      case PrimvarSpread::constant:
        drawn.insert(drawn.end(), span.drawnCount, values.front());
        break;
      case PrimvarSpread::uniform:
        // A uniform primvar holds one value per curve, indexed in curve order. A missing value
        // leaves this curve short, which drops the whole primvar below.
        if (c < values.size()) {
          drawn.insert(drawn.end(), span.drawnCount, values[c]);
        }
        break;
      case PrimvarSpread::vertex:
        if (span.firstVertex + span.vertexCount <= values.size()) {
          // Vertex values go through the same cubic evaluation as the positions, so they land on
          // the same drawn points.
          evaluateCurve(span.form, std::span(values).subspan(span.firstVertex, span.vertexCount),
                        steps, drawn);
        }
        break;
      case PrimvarSpread::varying: {
        const std::size_t count = curveVaryingCount(span.form, span.segmentCount);
        if (span.firstVarying + count <= values.size()) {
          evaluateVarying(span.form, span.segmentCount,
                          std::span(values).subspan(span.firstVarying, count), steps, drawn);
        }
        break;
      }
    }
    // A single curve whose values do not match its drawn points drops the primvar entirely, so no
    // colours are shifted onto other curves.
    if (drawn.size() - before != span.drawnCount) {
      return {};
    }
  }
  return drawn;
}

}  // namespace

std::optional<ConvertedPrimitives> convertBasisCurves(const StagePrim& curves,
                                                      bool useDisplayColors) {
  std::vector<Vec3f> pointStorage;
  const auto points = readVec3fArray(curves.value("points"), pointStorage);
  // Missing or empty points give nothing, and so do point counts at or above the int32 maximum.
  if (!points || points->empty() ||
      points->size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  std::vector<CurveSpan> spans = layOut(curves, points->size());
  const int steps = stepsPerSegment(spans);

  std::vector<glm::dvec4> drawn;
  std::vector<glm::dvec4> controls;
  std::vector<std::uint32_t> lines;
  for (CurveSpan& span : spans) {
    controls.clear();
    for (std::size_t v = span.firstVertex; v < span.firstVertex + span.vertexCount; ++v) {
      const Vec3f& p = (*points)[v];
      // w is 0 and is dropped when the positions are written out as floats.
      controls.emplace_back(p[0], p[1], p[2], 0.0);
    }
    // alongCurves reads firstDrawn and drawnCount, so it may only run after this loop has filled
    // them.
    span.firstDrawn = drawn.size();
    evaluateCurve(span.form, controls, steps, drawn);
    span.drawnCount = drawn.size() - span.firstDrawn;
    const auto first = static_cast<std::uint32_t>(span.firstDrawn);
    const auto count = static_cast<std::uint32_t>(span.drawnCount);
    // n drawn points give n − 1 lines, and none when there are fewer than 2.
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
      lines.insert(lines.end(), {first + i, first + i + 1});
    }
    // A closed curve adds the line from its last point back to its first. With only 2 points that
    // line would retrace the one already there, so it needs 3.
    if (span.form.wrap == CurveWrap::periodic && count > 2) {
      lines.insert(lines.end(), {first + count - 1, first});
    }
  }
  // No line means that no curve had two points to join.
  if (lines.empty()) {
    return std::nullopt;
  }
  std::vector<float> positions;
  positions.reserve(3 * drawn.size());
  for (const glm::dvec4& p : drawn) {
    positions.insert(positions.end(),
                     {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
  }
  std::vector<std::shared_ptr<sg::GeometrySource>> sources{
      sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3, std::move(positions))};

  ConvertedPrimitives result;
  const DisplayColorPrimvars display = readDisplayColorPrimvars(curves);
  // The constant colour is reported whether or not a colour source is added.
  result.displayColor = display.constantColor();
  if (useDisplayColors && display.varies()) {
    // Either list can come back empty when its primvar does not cover the curves; displayColorData
    // also receives the drawn point count, and the source takes 4 channels per point.
    sources.push_back(sg::GeometrySource::make(
        sg::GeometrySemantic::color, 4,
        displayColorData(alongCurves(display.color, spans, steps),
                         alongCurves(display.opacity, spans, steps), drawn.size())));
  }
  result.geometry = sg::Geometry::make(
      std::move(sources), {sg::GeometryElement::make(sg::PrimitiveType::line, std::move(lines))});
  result.geometry->name = curves.name;
  return result;
}

}  // namespace orvanel::import::usd
