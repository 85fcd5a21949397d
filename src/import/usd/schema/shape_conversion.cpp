/*
 * Builds scene geometry for USD's implicit shape prims. convertShape picks a builder by the prim's
 * type name and reads each size through number, which uses a default when the value is missing or
 * not finite and drops the sign otherwise. Cube and sphere come straight from the platform's
 * parametric builders. The cylinder, cone, capsule and plane are built around +Y, and alongAxis
 * then rotates their positions and normals onto the prim's axis using the matrix from axisTurn.
 * Every result is named after the prim and given an empty material list.
 */
#include "import/usd/schema/shape_conversion.h"

#include <cmath>
#include <numbers>

#include "import/usd/schema/value_reading.h"
#include "platform/scene/parametric_shapes.h"

namespace orvanel::import::usd {
namespace {

// The number of segments around each ring of the sphere, cylinder, cone and capsule. The capsule
// takes half of this as its latitude steps, and that half must be even, so keep this a multiple of
// four.
constexpr int kSegments = 48;

// Missing or non-numeric values take the fallback, and so do NaN and infinities. A negative value
// is taken by its magnitude, so a radius of −3 gives 3.
double number(const StagePrim& prim, const char* name, double fallback) {
  const double value = readNumber(prim.value(name)).value_or(fallback);
  return std::isfinite(value) ? std::abs(value) : fallback;
}

// Maps a shape built around +Y onto the prim's axis.
glm::dmat3 axisTurn(const StagePrim& prim) {
  // An unauthored axis counts as Z. The matrices are given by columns, and the second column is
  // where +Y goes. With X, +Y lands on +X. With Z, +Y lands on +Z and +Z on −Y. "Y" and any
  // unknown token leave the shape as built.
  const std::string axis = readText(prim.value("axis")).value_or("Z");
  if (axis == "X") {
    return glm::dmat3(glm::dvec3(0, -1, 0), glm::dvec3(1, 0, 0), glm::dvec3(0, 0, 1));
  }
  if (axis == "Z") {
    return glm::dmat3(glm::dvec3(1, 0, 0), glm::dvec3(0, 0, 1), glm::dvec3(0, -1, 0));
  }
  return glm::dmat3(1.0);
}

// Rotates each whole xyz triple. A trailing partial triple is copied unchanged. The input is read
// from data, not out, so values already written never feed back in.
std::vector<float> turned(std::span<const float> data, const glm::dmat3& turn) {
  std::vector<float> out(data.begin(), data.end());
  for (std::size_t i = 0; i + 2 < out.size(); i += 3) {
    const glm::dvec3 v = turn * glm::dvec3(data[i], data[i + 1], data[i + 2]);
    out[i] = static_cast<float>(v.x);
    out[i + 1] = static_cast<float>(v.y);
    out[i + 2] = static_cast<float>(v.z);
  }
  return out;
}

std::shared_ptr<sg::Geometry> alongAxis(const std::shared_ptr<sg::Geometry>& shape,
                                        const glm::dmat3& turn) {
  // The identity means the axis is Y or an unknown token, and the same shared geometry is handed
  // back.
  if (turn == glm::dmat3(1.0)) {
    return shape;
  }
  std::vector<std::shared_ptr<sg::GeometrySource>> sources;
  // Only positions and normals are turned; a rotation keeps normals unit length. Texture
  // coordinates, any other sources and the index elements are shared with the unturned shape.
  for (const auto& source : shape->sources()) {
    if (source->semantic() == sg::GeometrySemantic::vertex ||
        source->semantic() == sg::GeometrySemantic::normal) {
      sources.push_back(sg::GeometrySource::make(source->semantic(), 3,
                                                 turned(source->data(), turn), source->setIndex()));
    } else {
      sources.push_back(source);
    }
  }
  return sg::Geometry::make(std::move(sources), shape->elements());
}

// A capsule around Y: a cylinder of `height` between two hemispheres of `radius`.
std::shared_ptr<sg::Geometry> makeCapsule(double radius, double height) {
  const int rings = kSegments / 2;  // even: the equator splits the two halves
  std::vector<float> positions, normals, texcoords;
  // There are rows 0 to 25. Rows 12 and 13 both lie at a polar angle of π/2: row 12 is raised by
  // height/2 and row 13 lowered by the same amount, so the band between them is the cylinder wall.
  // Row 0 is the top pole and row 25 the bottom pole, so the total height is height + 2 × radius,
  // which is 2 with the defaults.
  for (int ring = 0; ring <= rings + 1; ++ring) {
    // Rings 0..rings/2 on the top half, the rest on the bottom half (the equator twice).
    const int latitude = ring <= rings / 2 ? ring : ring - 1;
    const double polar = std::numbers::pi * latitude / rings;
    const double offset = (ring <= rings / 2 ? 0.5 : -0.5) * height;
    // Each row holds kSegments + 1 = 49 vertices. The last one repeats the first position so the
    // seam can carry both u = 0 and u = 1.
    for (int segment = 0; segment <= kSegments; ++segment) {
      const double azimuth = 2.0 * std::numbers::pi * segment / kSegments;
      const glm::dvec3 n(std::sin(polar) * std::sin(azimuth), std::cos(polar),
                         std::sin(polar) * std::cos(azimuth));
      const glm::dvec3 p = n * radius + glm::dvec3(0.0, offset, 0.0);
      positions.insert(positions.end(), {float(p.x), float(p.y), float(p.z)});
      normals.insert(normals.end(), {float(n.x), float(n.y), float(n.z)});
      texcoords.insert(texcoords.end(),
                       {float(double(segment) / kSegments), float(double(ring) / (rings + 1))});
    }
  }
  std::vector<std::uint32_t> indices;
  const auto row = static_cast<std::uint32_t>(kSegments + 1);
  // There are 25 bands of 48 quads, each split into two triangles: 2400 triangles over 26 × 49 =
  // 1274 vertices.
  for (std::uint32_t ring = 0; ring < static_cast<std::uint32_t>(rings + 1); ++ring) {
    for (std::uint32_t segment = 0; segment < static_cast<std::uint32_t>(kSegments); ++segment) {
      const std::uint32_t a = ring * row + segment, b = a + row, c = b + 1, d = a + 1;
      indices.insert(indices.end(), {a, b, c, a, c, d});
    }
  }
  auto geometry = sg::Geometry::make(
      {sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3, std::move(positions)),
       sg::GeometrySource::make(sg::GeometrySemantic::normal, 3, std::move(normals)),
       sg::GeometrySource::make(sg::GeometrySemantic::texcoord, 2, std::move(texcoords))},
      {sg::GeometryElement::make(sg::PrimitiveType::triangles, std::move(indices))});
  return geometry;
}

// A plane facing +Y: `width` along X, `length` along Z, both faces drawn by its material.
std::shared_ptr<sg::Geometry> makePlane(double width, double length) {
  // These are half extents, so the plane is centred on the origin. Corner (−w, 0, l) gets uv (0,
  // 1) and corner (w, 0, −l) gets (1, 0), so v grows toward −Z.
  const float w = static_cast<float>(width / 2), l = static_cast<float>(length / 2);
  return sg::Geometry::make(
      {sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3,
                                {-w, 0, l, w, 0, l, w, 0, -l, -w, 0, -l}),
       sg::GeometrySource::make(sg::GeometrySemantic::normal, 3,
                                {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0}),
       sg::GeometrySource::make(sg::GeometrySemantic::texcoord, 2, {0, 1, 1, 1, 1, 0, 0, 0})},
      {sg::GeometryElement::make(sg::PrimitiveType::triangles, {0, 1, 2, 0, 2, 3})});
}

}  // namespace

std::shared_ptr<sg::Geometry> convertShape(const StagePrim& prim) {
  std::shared_ptr<sg::Geometry> geometry;
  const std::string& type = prim.typeName;
  // Cube and Sphere are built without axisTurn, since they read no axis attribute. Any type not
  // listed here leaves geometry null.
  if (type == "Cube") {
    const double size = number(prim, "size", 2.0);
    geometry = sg::makeBox(size, size, size, 0.0);
  } else if (type == "Sphere") {
    geometry = sg::makeSphere(number(prim, "radius", 1.0), kSegments);
  } else if (type == "Cylinder") {
    geometry = alongAxis(
        sg::makeCylinder(number(prim, "radius", 1.0), number(prim, "height", 2.0), kSegments),
        axisTurn(prim));
  } else if (type == "Cone") {
    geometry = alongAxis(
        sg::makeCone(0.0, number(prim, "radius", 1.0), number(prim, "height", 2.0), kSegments),
        axisTurn(prim));
  } else if (type == "Capsule") {
    geometry = alongAxis(makeCapsule(number(prim, "radius", 0.5), number(prim, "height", 1.0)),
                         axisTurn(prim));
  } else if (type == "Plane") {
    geometry = alongAxis(makePlane(number(prim, "width", 2.0), number(prim, "length", 2.0)),
                         axisTurn(prim));
  }
  if (geometry) {
    geometry->name = prim.name;
    // Only a built shape is named after the prim and gets an empty material list; null passes
    // through unchanged.
    geometry->setMaterials({});
  }
  return geometry;
}

}  // namespace orvanel::import::usd
