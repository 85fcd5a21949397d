#include "import/usd/schema/mesh_conversion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "import/usd/schema/value_reading.h"
#include "platform/scene/polygon_triangulation.h"

namespace orvanel::import::usd {
namespace {

enum class Interpolation { constant, uniform, vertex, faceVarying };

/// A primvar's values (a view of the layer's float 3-vectors, else converted values), its
/// optional indices and how they spread over the mesh.
struct Primvar {
  std::span<const Vec3f> floats;
  std::vector<glm::dvec4> values;
  std::optional<std::vector<std::int64_t>> indices;
  Interpolation interpolation = Interpolation::vertex;

  std::size_t size() const { return floats.empty() ? values.size() : floats.size(); }

  // The value at corner `corner` (the corner-th face-vertex index) of face `face` at point
  // `point`; nothing when an index is out of range.
  std::optional<glm::dvec4> at(std::size_t face, std::size_t corner, std::size_t point) const {
    std::size_t element = 0;
    switch (interpolation) {
      case Interpolation::constant:
        element = 0;
        break;
      case Interpolation::uniform:
        element = face;
        break;
      case Interpolation::vertex:
        element = point;
        break;
      case Interpolation::faceVarying:
        element = corner;
        break;
    }
    if (indices) {
      if (element >= indices->size()) {
        return std::nullopt;
      }
      const std::int64_t index = (*indices)[element];
      if (index < 0) {
        return std::nullopt;
      }
      element = static_cast<std::size_t>(index);
    }
    if (element >= size()) {
      return std::nullopt;
    }
    if (!floats.empty()) {
      const Vec3f& v = floats[element];
      return glm::dvec4(v[0], v[1], v[2], 0.0);
    }
    return values[element];
  }
};

std::optional<Interpolation> interpolationOf(const std::string& text, Interpolation fallback) {
  if (text.empty()) {
    return fallback;
  }
  if (text == "constant") {
    return Interpolation::constant;
  }
  if (text == "uniform") {
    return Interpolation::uniform;
  }
  if (text == "vertex" || text == "varying") {
    return Interpolation::vertex;
  }
  if (text == "faceVarying") {
    return Interpolation::faceVarying;
  }
  return std::nullopt;
}

std::optional<Primvar> readPrimvar(const StagePrim& prim, const std::string& name, int components,
                                   Interpolation fallback) {
  const StageAttribute* attribute = prim.attribute(name);
  if (attribute == nullptr) {
    return std::nullopt;
  }
  Primvar primvar;
  std::optional<std::vector<glm::dvec4>> values;
  if (components == 1) {
    if (auto numbers = readNumberArray(attribute->value)) {
      values.emplace();
      for (double number : *numbers) {
        values->push_back(glm::dvec4(number, 0.0, 0.0, 0.0));
      }
    } else if (auto number = readNumber(attribute->value)) {
      values = std::vector<glm::dvec4>{glm::dvec4(*number, 0.0, 0.0, 0.0)};
    }
  } else if (const auto* own =
                 attribute->value ? attribute->value->getIf<std::vector<Vec3f>>() : nullptr;
             own != nullptr && components == 3) {
    primvar.floats = *own;  // the layer's own storage: no copy of large arrays
    values.emplace();
  } else {
    values = readVectorArray(attribute->value, components);
  }
  auto interpolation = interpolationOf(attribute->interpolation, fallback);
  if (!values || (values->empty() && primvar.floats.empty()) || !interpolation ||
      attribute->elementSize != 1) {
    return std::nullopt;
  }
  primvar.values = std::move(*values);
  primvar.interpolation = *interpolation;
  if (const StageAttribute* indices = prim.attribute(name + ":indices")) {
    primvar.indices = readIntArray(indices->value);
  }
  return primvar;
}

/// The number of elements a primvar of this interpolation needs.
std::size_t requiredCount(Interpolation interpolation, std::size_t faces, std::size_t points,
                          std::size_t corners) {
  switch (interpolation) {
    case Interpolation::constant:
      return 1;
    case Interpolation::uniform:
      return faces;
    case Interpolation::vertex:
      return points;
    case Interpolation::faceVarying:
      return corners;
  }
  return 0;
}

bool fits(const std::optional<Primvar>& primvar, std::size_t faces, std::size_t points,
          std::size_t corners) {
  if (!primvar) {
    return false;
  }
  const std::size_t needed = requiredCount(primvar->interpolation, faces, points, corners);
  return (primvar->indices ? primvar->indices->size() : primvar->size()) >= needed;
}

/// A mesh's points and faces: views of the layer's own arrays where they hold the usual types
/// (no copies of large meshes), else of the converted copies kept here.
struct MeshTopology {
  std::vector<Vec3f> pointStorage;
  std::vector<std::int32_t> countStorage;
  std::vector<std::int32_t> indexStorage;
  std::span<const Vec3f> points;
  std::span<const std::int32_t> indices;
  std::size_t faceCount = 0;
  std::size_t pointCount = 0;
  std::size_t cornerCount = 0;
  /// Each face's first corner, and the corner count after the last face.
  std::vector<std::uint32_t> faceStart;
  /// The most triangles the faces can make.
  std::size_t triangleBound = 0;
  /// False for the holes and the faces naming a missing point.
  std::vector<bool> drawn;
  bool leftHanded = false;

  glm::dvec3 pointAt(std::size_t p) const {
    const Vec3f& v = points[p];
    return glm::dvec3(v[0], v[1], v[2]);
  }
};

/// Reads the points, faces, holes and orientation into `topology`; false when the mesh has no
/// points, its counts do not cover its indices exactly, or it is too large for 32-bit corners.
bool readTopology(const StagePrim& mesh, MeshTopology& topology) {
  const auto points = readVec3fArray(mesh.value("points"), topology.pointStorage);
  const auto counts = readInt32Array(mesh.value("faceVertexCounts"), topology.countStorage);
  const auto indices = readInt32Array(mesh.value("faceVertexIndices"), topology.indexStorage);
  if (!points || !counts || !indices || points->empty() ||
      points->size() >= std::numeric_limits<std::uint32_t>::max() ||
      indices->size() >= std::numeric_limits<std::uint32_t>::max()) {
    return false;
  }
  topology.points = *points;
  topology.indices = *indices;
  const std::size_t faceCount = counts->size();
  const std::size_t pointCount = points->size();
  const std::size_t cornerCount = indices->size();
  topology.faceCount = faceCount;
  topology.pointCount = pointCount;
  topology.cornerCount = cornerCount;
  // Face starts; the counts must cover the indices exactly.
  // Corner numbers fit 32 bits (checked above).
  std::vector<std::uint32_t>& faceStart = topology.faceStart;
  faceStart.assign(faceCount + 1, 0);
  for (std::size_t f = 0; f < faceCount; ++f) {
    const std::int64_t count = (*counts)[f];
    if (count < 0 || static_cast<std::uint64_t>(count) > cornerCount - faceStart[f]) {
      return false;
    }
    faceStart[f + 1] = faceStart[f] + static_cast<std::uint32_t>(count);
    topology.triangleBound += count > 2 ? static_cast<std::size_t>(count) - 2 : 0;
  }
  if (faceStart[faceCount] != cornerCount) {
    return false;
  }
  std::vector<bool>& drawn = topology.drawn;
  drawn.assign(faceCount, true);
  if (const auto holes = readIntArray(mesh.value("holeIndices"))) {
    for (std::int64_t hole : *holes) {
      if (hole >= 0 && static_cast<std::uint64_t>(hole) < faceCount) {
        drawn[static_cast<std::size_t>(hole)] = false;
      }
    }
  }
  for (std::size_t f = 0; f < faceCount; ++f) {
    for (std::size_t c = faceStart[f]; drawn[f] && c < faceStart[f + 1]; ++c) {
      if ((*indices)[c] < 0 || static_cast<std::uint64_t>((*indices)[c]) >= pointCount) {
        drawn[f] = false;  // a face naming a missing point is left out
      }
    }
  }
  topology.leftHanded = readText(mesh.value("orientation")) == "leftHanded";
  return true;
}

/// The primvars a mesh's vertices carry; each is left out when it does not fit the mesh.
struct MeshPrimvars {
  std::optional<Primvar> normals;
  std::optional<Primvar> st;
  std::optional<Primvar> colors;
  std::optional<Primvar> opacities;
};

/// Reads the normals, texture coordinates and colours. A display colour and opacity that are
/// both constant go to `displayColor`; vertex colours are kept only when the material reads
/// primvars or `useDisplayColors` is set and either varies.
MeshPrimvars readMeshPrimvars(const StagePrim& mesh, const MeshTopology& topology,
                              const std::string& stPrimvar, bool useDisplayColors,
                              const VertexColorInputs* materialColors,
                              std::optional<sg::Color>& displayColor) {
  const std::size_t faceCount = topology.faceCount;
  const std::size_t pointCount = topology.pointCount;
  const std::size_t cornerCount = topology.cornerCount;
  MeshPrimvars primvars;
  std::optional<Primvar>& normals = primvars.normals;
  normals = readPrimvar(mesh, "primvars:normals", 3, Interpolation::vertex);
  if (!fits(normals, faceCount, pointCount, cornerCount)) {
    normals = readPrimvar(mesh, "normals", 3, Interpolation::vertex);
  }
  if (!fits(normals, faceCount, pointCount, cornerCount)) {
    normals.reset();
  }
  primvars.st = readPrimvar(mesh, "primvars:" + stPrimvar, 2, Interpolation::vertex);
  if (!fits(primvars.st, faceCount, pointCount, cornerCount)) {
    primvars.st.reset();
  }
  auto colorPrimvar = [&](const std::optional<PrimvarInput>& input, const char* displayName,
                          int components) {
    std::optional<Primvar> primvar =
        materialColors == nullptr
            ? readPrimvar(mesh, displayName, components, Interpolation::constant)
        : input ? readPrimvar(mesh, "primvars:" + input->source.name, input->source.components,
                              Interpolation::constant)
                : std::nullopt;
    if (!fits(primvar, faceCount, pointCount, cornerCount)) {
      primvar.reset();
    }
    return primvar;
  };
  const std::optional<PrimvarInput> noInput;
  std::optional<Primvar>& colors = primvars.colors;
  std::optional<Primvar>& opacities = primvars.opacities;
  colors =
      colorPrimvar(materialColors ? materialColors->color : noInput, "primvars:displayColor", 3);
  opacities = colorPrimvar(materialColors ? materialColors->opacity : noInput,
                           "primvars:displayOpacity", 1);
  // Either varying makes both per-vertex: the vertex colours then carry the colour and the
  // opacity alone, with a neutral material, so that neither is applied twice.
  const bool varies = (colors && colors->interpolation != Interpolation::constant) ||
                      (opacities && opacities->interpolation != Interpolation::constant);
  if (materialColors == nullptr && !varies && (colors || opacities)) {
    const std::optional<glm::dvec4> color = colors ? colors->at(0, 0, 0) : std::nullopt;
    const std::optional<glm::dvec4> opacity = opacities ? opacities->at(0, 0, 0) : std::nullopt;
    glm::dvec3 rgb = color ? glm::dvec3(*color) : glm::dvec3(0.5);
    displayColor = sg::Color{{srgbFromLinear(rgb.r), srgbFromLinear(rgb.g), srgbFromLinear(rgb.b),
                              opacity ? std::clamp(opacity->x, 0.0, 1.0) : 1.0}};
  }
  const bool vertexColors = materialColors != nullptr || (useDisplayColors && varies);
  if (!vertexColors) {
    colors.reset();
    opacities.reset();
  }
  return primvars;
}

/// The drawn faces' triangles, as corner numbers, and where each face's triangles start.
struct MeshTriangles {
  std::vector<std::uint32_t> triangleCorners;
  /// Each face's first triangle, and the triangle count after the last face.
  std::vector<std::uint32_t> faceTriangles;
};

/// Splits each drawn face into triangles (ear clipping past three corners), reversed for a
/// left-handed mesh.
MeshTriangles triangulate(const MeshTopology& topology) {
  const std::size_t faceCount = topology.faceCount;
  const std::vector<std::uint32_t>& faceStart = topology.faceStart;
  MeshTriangles triangles;
  std::vector<std::uint32_t>& triangleCorners = triangles.triangleCorners;
  triangleCorners.reserve(3 * topology.triangleBound);
  triangles.faceTriangles.assign(faceCount + 1, 0);
  std::vector<glm::dvec3> corners;
  std::vector<std::uint32_t> scratch;
  for (std::size_t f = 0; f < faceCount; ++f) {
    triangles.faceTriangles[f] = static_cast<std::uint32_t>(triangleCorners.size() / 3);
    const std::size_t n = faceStart[f + 1] - faceStart[f];
    if (!topology.drawn[f] || n < 3) {
      continue;
    }
    scratch.resize(3 * (n - 2));
    std::size_t made = 0;
    if (n == 3) {
      made = sg::triangulateFan(n, scratch);
    } else {
      corners.resize(n);
      for (std::size_t i = 0; i < n; ++i) {
        corners[i] = topology.pointAt(static_cast<std::size_t>(topology.indices[faceStart[f] + i]));
      }
      made = sg::triangulatePolygon(corners, scratch);
    }
    for (std::size_t t = 0; t < made; ++t) {
      const std::uint32_t a = scratch[3 * t];
      const std::uint32_t b = scratch[3 * t + 1];
      const std::uint32_t c = scratch[3 * t + 2];
      const auto base = static_cast<std::uint32_t>(faceStart[f]);
      triangleCorners.push_back(base + a);
      triangleCorners.push_back(base + (topology.leftHanded ? c : b));
      triangleCorners.push_back(base + (topology.leftHanded ? b : c));
    }
  }
  triangles.faceTriangles[faceCount] = static_cast<std::uint32_t>(triangleCorners.size() / 3);
  return triangles;
}

/// The mesh's vertices: one per point when shared (each point's vertex has its number, so
/// nothing is built), else one per corner of a drawn face.
class VertexLayout {
 public:
  VertexLayout(const MeshTopology& topology, const MeshTriangles& triangles, bool shared)
      : topology_(topology), shared_(shared) {
    if (shared_) {
      return;
    }
    cornerVertices_.assign(topology.cornerCount, 0);
    for (std::size_t f = 0; f < topology.faceCount; ++f) {
      if (triangles.faceTriangles[f + 1] == triangles.faceTriangles[f]) {
        continue;
      }
      for (std::size_t c = topology.faceStart[f]; c < topology.faceStart[f + 1]; ++c) {
        cornerVertices_[c] = static_cast<std::uint32_t>(vertexCorners_.size());
        vertexFaces_.push_back(static_cast<std::uint32_t>(f));
        vertexCorners_.push_back(static_cast<std::uint32_t>(c));
      }
    }
  }

  bool shared() const { return shared_; }
  std::size_t vertexCount() const { return shared_ ? topology_.pointCount : vertexCorners_.size(); }
  // Drawn faces name only points that exist, so a corner's point is its vertex when shared.
  std::uint32_t cornerVertex(std::size_t c) const {
    return shared_ ? static_cast<std::uint32_t>(topology_.indices[c]) : cornerVertices_[c];
  }
  std::size_t vertexFace(std::size_t v) const { return shared_ ? 0 : vertexFaces_[v]; }
  std::size_t vertexCorner(std::size_t v) const { return shared_ ? 0 : vertexCorners_[v]; }
  std::size_t vertexPoint(std::size_t v) const {
    return shared_ ? v : static_cast<std::size_t>(topology_.indices[vertexCorners_[v]]);
  }

 private:
  const MeshTopology& topology_;
  bool shared_;
  std::vector<std::uint32_t> cornerVertices_;
  std::vector<std::uint32_t> vertexFaces_;
  std::vector<std::uint32_t> vertexCorners_;
};

std::vector<float> vertexPositions(const MeshTopology& topology, const VertexLayout& layout) {
  std::vector<float> positions;
  if (layout.shared()) {
    positions.reserve(3 * topology.pointCount);
    for (const Vec3f& p : topology.points) {
      positions.insert(positions.end(), p.values.begin(), p.values.end());
    }
  } else {
    const std::size_t vertexCount = layout.vertexCount();
    positions.resize(3 * vertexCount);
    for (std::size_t v = 0; v < vertexCount; ++v) {
      const Vec3f& p = topology.points[layout.vertexPoint(v)];
      for (std::size_t k = 0; k < 3; ++k) {
        positions[3 * v + k] = p[k];
      }
    }
  }
  return positions;
}

/// A primvar's `components` first values per vertex after `convert`; empty when a vertex has no
/// value (an index out of range).
template <typename Convert>
std::vector<float> vertexAttribute(const Primvar& primvar, int components,
                                   const VertexLayout& layout, Convert convert) {
  const std::size_t vertexCount = layout.vertexCount();
  std::vector<float> data(static_cast<std::size_t>(components) * vertexCount, 0.0f);
  for (std::size_t v = 0; v < vertexCount; ++v) {
    const std::optional<glm::dvec4> value =
        primvar.at(layout.vertexFace(v), layout.vertexCorner(v), layout.vertexPoint(v));
    if (!value) {
      return std::vector<float>{};
    }
    const glm::dvec4 converted = convert(*value);
    for (int k = 0; k < components; ++k) {
      data[static_cast<std::size_t>(components) * v + static_cast<std::size_t>(k)] =
          static_cast<float>(converted[k]);
    }
  }
  return data;
}

/// The authored normals made unit length, else smooth normals: per point, the area-weighted
/// normals of the triangles around it.
std::vector<float> vertexNormals(const std::optional<Primvar>& normals,
                                 const MeshTopology& topology, const MeshTriangles& triangles,
                                 const VertexLayout& layout) {
  std::vector<float> normalData;
  if (normals) {
    normalData = vertexAttribute(*normals, 3, layout, [](const glm::dvec4& n) {
      const double length = glm::length(glm::dvec3(n));
      return length > 0.0 && std::isfinite(length) ? n / length : glm::dvec4(0.0, 1.0, 0.0, 0.0);
    });
  }
  if (!normalData.empty()) {
    return normalData;
  }
  std::vector<glm::dvec3> perPointNormal(topology.pointCount, glm::dvec3(0.0));
  const std::vector<std::uint32_t>& triangleCorners = triangles.triangleCorners;
  for (std::size_t t = 0; t < triangleCorners.size(); t += 3) {
    const auto pa = static_cast<std::size_t>(topology.indices[triangleCorners[t]]);
    const auto pb = static_cast<std::size_t>(topology.indices[triangleCorners[t + 1]]);
    const auto pc = static_cast<std::size_t>(topology.indices[triangleCorners[t + 2]]);
    const glm::dvec3 a = topology.pointAt(pa), b = topology.pointAt(pb), c = topology.pointAt(pc);
    const glm::dvec3 n = glm::cross(b - a, c - a);
    perPointNormal[pa] += n;
    perPointNormal[pb] += n;
    perPointNormal[pc] += n;
  }
  const std::size_t vertexCount = layout.vertexCount();
  normalData.resize(3 * vertexCount);
  for (std::size_t v = 0; v < vertexCount; ++v) {
    glm::dvec3 n = perPointNormal[layout.vertexPoint(v)];
    const double length = glm::length(n);
    n = length > 0.0 && std::isfinite(length) ? n / length : glm::dvec3(0.0, 1.0, 0.0);
    for (int k = 0; k < 3; ++k) {
      normalData[3 * v + static_cast<std::size_t>(k)] = static_cast<float>(n[k]);
    }
  }
  return normalData;
}

/// RGBA per vertex: colours as the material reads them (element × scale + bias), else as
/// authored; a material's fallbacks where the mesh has no such primvar.
std::vector<float> vertexColors(const MeshPrimvars& primvars, const VertexLayout& layout,
                                const VertexColorInputs* materialColors) {
  const PrimvarInput identity{};
  const PrimvarInput& colorInput =
      materialColors && materialColors->color ? *materialColors->color : identity;
  const PrimvarInput& opacityInput =
      materialColors && materialColors->opacity ? *materialColors->opacity : identity;
  // The renderer takes vertex colours as linear, as display colours and a material's primvars
  // are authored.
  auto encoded = [](const glm::dvec4& c) {
    return glm::dvec4(std::clamp(c.r, 0.0, 1.0), std::clamp(c.g, 0.0, 1.0),
                      std::clamp(c.b, 0.0, 1.0), 0.0);
  };
  std::vector<float> rgb;
  std::vector<float> alpha;
  if (primvars.colors) {
    rgb = vertexAttribute(*primvars.colors, 3, layout,
                          [&](const glm::dvec4& c) { return encoded(colorInput.valueOf(c)); });
  } else if (materialColors && materialColors->color) {
    rgb = vertexAttribute(Primvar{{}, {colorInput.fallbackValue()}, {}, Interpolation::constant}, 3,
                          layout, [&](const glm::dvec4& c) { return encoded(c); });
  }
  if (primvars.opacities) {
    alpha = vertexAttribute(*primvars.opacities, 1, layout,
                            [&](const glm::dvec4& o) { return opacityInput.valueOf(o); });
  } else if (materialColors && materialColors->opacity) {
    alpha =
        vertexAttribute(Primvar{{}, {opacityInput.fallbackValue()}, {}, Interpolation::constant}, 1,
                        layout, [](const glm::dvec4& o) { return o; });
  }
  const std::size_t vertexCount = layout.vertexCount();
  // Without a colour the display colour's fallback holds, a half grey, as for a constant
  // opacity; colours a material reads default to white, leaving its own colour as it is.
  const float fallback = materialColors == nullptr ? 0.5f : 1.0f;
  std::vector<float> rgba(4 * vertexCount, 1.0f);
  for (std::size_t v = 0; v < vertexCount; ++v) {
    for (int k = 0; k < 3; ++k) {
      rgba[4 * v + static_cast<std::size_t>(k)] =
          rgb.empty() ? fallback : rgb[3 * v + static_cast<std::size_t>(k)];
    }
    if (!alpha.empty()) {
      rgba[4 * v + 3] = std::clamp(alpha[v], 0.0f, 1.0f);
    }
  }
  return rgba;
}

/// One element per face set that holds drawn faces, then the rest; the set each element was
/// made for goes to `elementFaceSets`.
std::vector<std::shared_ptr<sg::GeometryElement>> faceSetElements(
    const std::vector<std::vector<std::int64_t>>& faceSets, const MeshTopology& topology,
    const MeshTriangles& triangles, const VertexLayout& layout,
    std::vector<std::optional<std::size_t>>& elementFaceSets) {
  const std::size_t faceCount = topology.faceCount;
  std::vector<bool> claimed(faceCount, false);
  std::vector<std::shared_ptr<sg::GeometryElement>> elements;
  auto appendFace = [&](std::vector<std::uint32_t>& out, std::size_t f) {
    for (std::size_t t = 3 * triangles.faceTriangles[f]; t < 3 * triangles.faceTriangles[f + 1];
         ++t) {
      out.push_back(layout.cornerVertex(triangles.triangleCorners[t]));
    }
  };
  for (std::size_t s = 0; s < faceSets.size(); ++s) {
    std::vector<std::uint32_t> element;
    for (std::int64_t face : faceSets[s]) {
      if (face < 0 || static_cast<std::uint64_t>(face) >= faceCount ||
          claimed[static_cast<std::size_t>(face)]) {
        continue;
      }
      claimed[static_cast<std::size_t>(face)] = true;
      appendFace(element, static_cast<std::size_t>(face));
    }
    if (!element.empty()) {
      elements.push_back(
          sg::GeometryElement::make(sg::PrimitiveType::triangles, std::move(element)));
      elementFaceSets.push_back(s);
    }
  }
  std::vector<std::uint32_t> rest;
  rest.reserve(triangles.triangleCorners.size());
  for (std::size_t f = 0; f < faceCount; ++f) {
    if (!claimed[f]) {
      appendFace(rest, f);
    }
  }
  if (!rest.empty()) {
    elements.push_back(sg::GeometryElement::make(sg::PrimitiveType::triangles, std::move(rest)));
    elementFaceSets.push_back(std::nullopt);
  }
  return elements;
}

}  // namespace

std::optional<ConvertedMesh> convertMesh(const StagePrim& mesh,
                                         const std::vector<std::vector<std::int64_t>>& faceSets,
                                         const std::string& stPrimvar, bool useDisplayColors,
                                         const VertexColorInputs* materialColors) {
  MeshTopology topology;
  if (!readTopology(mesh, topology)) {
    return std::nullopt;
  }
  ConvertedMesh result;
  const MeshPrimvars primvars = readMeshPrimvars(mesh, topology, stPrimvar, useDisplayColors,
                                                 materialColors, result.displayColor);

  // One vertex per point when every attribute varies per point at most; else one per corner.
  auto perPoint = [](const std::optional<Primvar>& primvar) {
    return !primvar || primvar->interpolation == Interpolation::vertex ||
           primvar->interpolation == Interpolation::constant;
  };
  const bool shared = perPoint(primvars.normals) && perPoint(primvars.st) &&
                      perPoint(primvars.colors) && perPoint(primvars.opacities);

  const MeshTriangles triangles = triangulate(topology);
  if (triangles.triangleCorners.empty()) {
    return std::nullopt;
  }

  const VertexLayout layout(topology, triangles, shared);
  std::vector<std::shared_ptr<sg::GeometrySource>> sources{
      sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3, vertexPositions(topology, layout)),
      sg::GeometrySource::make(sg::GeometrySemantic::normal, 3,
                               vertexNormals(primvars.normals, topology, triangles, layout))};
  if (primvars.st) {
    std::vector<float> uv = vertexAttribute(*primvars.st, 2, layout, [](const glm::dvec4& t) {
      return glm::dvec4(t.x, 1.0 - t.y, 0.0, 0.0);
    });
    if (!uv.empty()) {
      sources.push_back(sg::GeometrySource::make(sg::GeometrySemantic::texcoord, 2, std::move(uv)));
    }
  }
  if (primvars.colors || primvars.opacities || materialColors != nullptr) {
    sources.push_back(sg::GeometrySource::make(sg::GeometrySemantic::color, 4,
                                               vertexColors(primvars, layout, materialColors)));
  }

  std::vector<std::shared_ptr<sg::GeometryElement>> elements =
      faceSetElements(faceSets, topology, triangles, layout, result.elementFaceSets);
  result.geometry = sg::Geometry::make(std::move(sources), std::move(elements));
  result.geometry->name = mesh.name;
  return result;
}

}  // namespace orvanel::import::usd
