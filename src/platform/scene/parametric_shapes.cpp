#include "platform/scene/parametric_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include <glm/glm.hpp>

namespace orvanel::sg {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Collects vertices and triangles, then makes the geometry.
class MeshBuilder {
 public:
  std::uint32_t addVertex(const glm::dvec3& position, const glm::dvec3& normal,
                          const glm::dvec2& texcoord) {
    const auto index = static_cast<std::uint32_t>(positions_.size() / 3);
    for (int i = 0; i < 3; ++i) {
      positions_.push_back(static_cast<float>(position[i]));
      normals_.push_back(static_cast<float>(normal[i]));
    }
    texcoords_.push_back(static_cast<float>(texcoord.x));
    texcoords_.push_back(static_cast<float>(texcoord.y));
    return index;
  }

  void addTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    indices_.insert(indices_.end(), {a, b, c});
  }

  // Two triangles over a grid cell: a, b along the first direction, d above a, c above b.
  void addQuad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    addTriangle(a, b, c);
    addTriangle(a, c, d);
  }

  // Quads over a grid of vertex rows of `columns` vertices each, row after row; `inward` winds
  // them the other way (faces seen from the inside).
  void addGrid(const std::vector<std::uint32_t>& grid, std::size_t columns, bool inward = false) {
    const std::size_t rows = grid.size() / columns;
    for (std::size_t j = 0; j + 1 < rows; ++j) {
      for (std::size_t i = 0; i + 1 < columns; ++i) {
        const std::size_t a = j * columns + i;
        if (inward) {
          addQuad(grid[a + 1], grid[a], grid[a + columns], grid[a + 1 + columns]);
        } else {
          addQuad(grid[a], grid[a + 1], grid[a + 1 + columns], grid[a + columns]);
        }
      }
    }
  }

  std::shared_ptr<Geometry> finish() {
    auto geometry =
        Geometry::make({GeometrySource::make(GeometrySemantic::vertex, 3, std::move(positions_)),
                        GeometrySource::make(GeometrySemantic::normal, 3, std::move(normals_)),
                        GeometrySource::make(GeometrySemantic::texcoord, 2, std::move(texcoords_))},
                       {GeometryElement::make(PrimitiveType::triangles, std::move(indices_))});
    geometry->setMaterials({Material::make()});
    return geometry;
  }

 private:
  std::vector<float> positions_;
  std::vector<float> normals_;
  std::vector<float> texcoords_;
  std::vector<std::uint32_t> indices_;
};

double nonNegative(double value) {
  return value > 0.0 ? value : 0.0;
}

// Unit direction in the XZ plane at angle theta; angles grow so that grid cells wind
// counter-clockwise seen from outside.
glm::dvec3 radialDirection(double theta) {
  return {std::cos(theta), 0.0, -std::sin(theta)};
}

// A flat disc at height y facing up (+Y) or down.
void addCap(MeshBuilder& mesh, double radius, double y, bool facesUp, int segments) {
  const glm::dvec3 normal(0.0, facesUp ? 1.0 : -1.0, 0.0);
  const auto center = mesh.addVertex({0.0, y, 0.0}, normal, {0.5, 0.5});
  std::vector<std::uint32_t> ring;
  for (int i = 0; i <= segments; ++i) {
    const double theta = kTwoPi * i / segments;
    const glm::dvec3 d = radialDirection(theta);
    ring.push_back(mesh.addVertex(d * radius + glm::dvec3(0.0, y, 0.0), normal,
                                  {0.5 + 0.5 * d.x, 0.5 + 0.5 * d.z}));
  }
  for (int i = 0; i < segments; ++i) {
    if (facesUp) {
      mesh.addTriangle(center, ring[i], ring[i + 1]);
    } else {
      mesh.addTriangle(center, ring[i + 1], ring[i]);
    }
  }
}

// The side of a frustum: rows from the bottom (radius `bottom`) to the top.
void addFrustumSide(MeshBuilder& mesh, double top, double bottom, double height, int radialSegments,
                    int heightSegments) {
  const int columns = radialSegments + 1;
  std::vector<std::uint32_t> grid;
  for (int j = 0; j <= heightSegments; ++j) {
    const double f = static_cast<double>(j) / heightSegments;
    const double y = -height / 2 + f * height;
    const double radius = bottom + (top - bottom) * f;
    for (int i = 0; i <= radialSegments; ++i) {
      const double theta = kTwoPi * i / radialSegments;
      const glm::dvec3 d = radialDirection(theta);
      glm::dvec3 normal = d * height + glm::dvec3(0.0, bottom - top, 0.0);
      const double length = glm::length(normal);
      normal = length > 0.0 ? normal / length : d;
      grid.push_back(mesh.addVertex(d * radius + glm::dvec3(0.0, y, 0.0), normal,
                                    {static_cast<double>(i) / radialSegments, 1.0 - f}));
    }
  }
  mesh.addGrid(grid, static_cast<std::size_t>(columns));
}

// Grid coordinates along one box axis of half size `half` with rounded ends of `radius`: the
// rounded band of each end is split into `segments` equal angles of its 45 degrees.
std::vector<double> boxAxisCoordinates(double half, double radius, int segments) {
  if (radius <= 0.0) {
    return {-half, half};
  }
  const double inner = half - radius;
  std::vector<double> coordinates;
  for (int k = segments; k >= 1; --k) {
    coordinates.push_back(-(inner + radius * std::tan(std::numbers::pi / 4 * k / segments)));
  }
  coordinates.push_back(-inner);
  if (inner > 0.0) {
    coordinates.push_back(inner);
  }
  for (int k = 1; k <= segments; ++k) {
    coordinates.push_back(inner + radius * std::tan(std::numbers::pi / 4 * k / segments));
  }
  return coordinates;
}

}  // namespace

std::shared_ptr<Geometry> makeCylinder(double radius, double height, int radialSegments,
                                       int heightSegments) {
  return makeCone(radius, radius, height, radialSegments, heightSegments);
}

std::shared_ptr<Geometry> makeCone(double topRadius, double bottomRadius, double height,
                                   int radialSegments, int heightSegments) {
  topRadius = nonNegative(topRadius);
  bottomRadius = nonNegative(bottomRadius);
  height = nonNegative(height);
  radialSegments = std::max(radialSegments, 3);
  heightSegments = std::max(heightSegments, 1);
  MeshBuilder mesh;
  addFrustumSide(mesh, topRadius, bottomRadius, height, radialSegments, heightSegments);
  if (topRadius > 0.0) {
    addCap(mesh, topRadius, height / 2, true, radialSegments);
  }
  if (bottomRadius > 0.0) {
    addCap(mesh, bottomRadius, -height / 2, false, radialSegments);
  }
  return mesh.finish();
}

std::shared_ptr<Geometry> makeSphere(double radius, int segments) {
  radius = nonNegative(radius);
  segments = std::max(segments, 4);
  const int bands = std::max(segments / 2, 2);
  const int columns = segments + 1;
  MeshBuilder mesh;
  std::vector<std::uint32_t> grid;
  for (int j = 0; j <= bands; ++j) {
    const double f = static_cast<double>(j) / bands;
    const double phi = -std::numbers::pi / 2 + f * std::numbers::pi;
    for (int i = 0; i <= segments; ++i) {
      const double theta = kTwoPi * i / segments;
      const glm::dvec3 normal =
          radialDirection(theta) * std::cos(phi) + glm::dvec3(0.0, std::sin(phi), 0.0);
      grid.push_back(
          mesh.addVertex(normal * radius, normal, {static_cast<double>(i) / segments, 1.0 - f}));
    }
  }
  for (int j = 0; j < bands; ++j) {
    for (int i = 0; i < segments; ++i) {
      const int a = j * columns + i;
      const auto va = grid[a], vb = grid[a + 1], vc = grid[a + 1 + columns], vd = grid[a + columns];
      // The bottom band's lower corners and the top band's upper corners sit on a pole.
      if (j != 0) {
        mesh.addTriangle(va, vb, vc);
      }
      if (j != bands - 1) {
        mesh.addTriangle(va, vc, vd);
      }
    }
  }
  return mesh.finish();
}

std::shared_ptr<Geometry> makeTorus(double ringRadius, double pipeRadius, int ringSegments,
                                    int pipeSegments) {
  ringRadius = nonNegative(ringRadius);
  pipeRadius = nonNegative(pipeRadius);
  ringSegments = std::max(ringSegments, 3);
  pipeSegments = std::max(pipeSegments, 3);
  const int columns = ringSegments + 1;
  MeshBuilder mesh;
  std::vector<std::uint32_t> grid;
  for (int j = 0; j <= pipeSegments; ++j) {
    const double phi = kTwoPi * j / pipeSegments;
    for (int i = 0; i <= ringSegments; ++i) {
      const double theta = kTwoPi * i / ringSegments;
      const glm::dvec3 out = radialDirection(theta);
      const glm::dvec3 normal = out * std::cos(phi) + glm::dvec3(0.0, std::sin(phi), 0.0);
      grid.push_back(mesh.addVertex(
          out * ringRadius + normal * pipeRadius, normal,
          {static_cast<double>(i) / ringSegments, static_cast<double>(j) / pipeSegments}));
    }
  }
  mesh.addGrid(grid, static_cast<std::size_t>(columns));
  return mesh.finish();
}

std::shared_ptr<Geometry> makeBox(double width, double height, double length, double chamferRadius,
                                  int chamferSegments) {
  const glm::dvec3 half(nonNegative(width) / 2, nonNegative(height) / 2, nonNegative(length) / 2);
  const double radius =
      std::min(nonNegative(chamferRadius), std::min(half.x, std::min(half.y, half.z)));
  chamferSegments = std::max(chamferSegments, 1);
  const glm::dvec3 inner = half - glm::dvec3(radius);

  struct Face {
    int normalAxis;
    double sign;
    glm::dvec3 u;
    glm::dvec3 v;
  };
  // u × v points along the face normal, so grid cells wind counter-clockwise from outside.
  const Face faces[] = {
      {0, 1.0, {0, 0, -1}, {0, 1, 0}}, {0, -1.0, {0, 0, 1}, {0, 1, 0}},
      {1, 1.0, {1, 0, 0}, {0, 0, -1}}, {1, -1.0, {1, 0, 0}, {0, 0, 1}},
      {2, 1.0, {1, 0, 0}, {0, 1, 0}},  {2, -1.0, {-1, 0, 0}, {0, 1, 0}},
  };

  MeshBuilder mesh;
  for (const Face& face : faces) {
    glm::dvec3 normal(0.0);
    normal[face.normalAxis] = face.sign;
    const double halfU = glm::dot(glm::abs(face.u), half);
    const double halfV = glm::dot(glm::abs(face.v), half);
    const auto us = boxAxisCoordinates(halfU, radius, chamferSegments);
    const auto vs = boxAxisCoordinates(halfV, radius, chamferSegments);
    const std::size_t columns = us.size();
    std::vector<std::uint32_t> grid;
    for (double cv : vs) {
      for (double cu : us) {
        const glm::dvec3 onFace = normal * half[face.normalAxis] + face.u * cu + face.v * cv;
        const glm::dvec3 core = glm::clamp(onFace, -inner, inner);
        const glm::dvec3 offset = onFace - core;
        const double offsetLength = glm::length(offset);
        glm::dvec3 vertexNormal = normal;
        glm::dvec3 position = onFace;
        if (radius > 0.0 && offsetLength > 1e-12) {
          vertexNormal = offset / offsetLength;
          position = core + vertexNormal * radius;
        }
        const glm::dvec2 texcoord(halfU > 0.0 ? (cu + halfU) / (2 * halfU) : 0.5,
                                  halfV > 0.0 ? 1.0 - (cv + halfV) / (2 * halfV) : 0.5);
        grid.push_back(mesh.addVertex(position, vertexNormal, texcoord));
      }
    }
    mesh.addGrid(grid, static_cast<std::size_t>(columns));
  }
  return mesh.finish();
}

std::shared_ptr<Geometry> makePlane(double width, double height, int widthSegments,
                                    int heightSegments) {
  width = nonNegative(width);
  height = nonNegative(height);
  widthSegments = std::max(widthSegments, 1);
  heightSegments = std::max(heightSegments, 1);
  MeshBuilder mesh;
  const int columns = widthSegments + 1;
  std::vector<std::uint32_t> grid;
  for (int j = 0; j <= heightSegments; ++j) {
    const double v = static_cast<double>(j) / heightSegments;
    for (int i = 0; i <= widthSegments; ++i) {
      const double u = static_cast<double>(i) / widthSegments;
      grid.push_back(mesh.addVertex({(u - 0.5) * width, (v - 0.5) * height, 0.0}, {0.0, 0.0, 1.0},
                                    {u, 1.0 - v}));
    }
  }
  mesh.addGrid(grid, static_cast<std::size_t>(columns));
  return mesh.finish();
}

std::shared_ptr<Geometry> makePyramid(double width, double height, double length) {
  const double hx = nonNegative(width) / 2;
  const double hz = nonNegative(length) / 2;
  height = nonNegative(height);
  const glm::dvec3 apex(0.0, height, 0.0);
  // Base corners counter-clockwise seen from above.
  const glm::dvec3 corners[4] = {{-hx, 0.0, hz}, {hx, 0.0, hz}, {hx, 0.0, -hz}, {-hx, 0.0, -hz}};
  MeshBuilder mesh;
  for (int side = 0; side < 4; ++side) {
    const glm::dvec3& a = corners[side];
    const glm::dvec3& b = corners[(side + 1) % 4];
    glm::dvec3 normal = glm::cross(b - a, apex - a);
    const double normalLength = glm::length(normal);
    normal = normalLength > 0.0 ? normal / normalLength : glm::dvec3(0.0, 1.0, 0.0);
    mesh.addTriangle(mesh.addVertex(a, normal, {0.0, 1.0}), mesh.addVertex(b, normal, {1.0, 1.0}),
                     mesh.addVertex(apex, normal, {0.5, 0.0}));
  }
  const glm::dvec3 down(0.0, -1.0, 0.0);
  std::uint32_t base[4];
  for (int i = 0; i < 4; ++i) {
    base[i] = mesh.addVertex(corners[i], down,
                             {hx > 0.0 ? (corners[i].x + hx) / (2 * hx) : 0.5,
                              hz > 0.0 ? (corners[i].z + hz) / (2 * hz) : 0.5});
  }
  mesh.addQuad(base[3], base[2], base[1], base[0]);
  return mesh.finish();
}

std::shared_ptr<Geometry> makeCapsule(double capRadius, double height, int radialSegments,
                                      int capSegments) {
  height = nonNegative(height);
  capRadius = std::min(nonNegative(capRadius), height / 2);
  radialSegments = std::max(radialSegments, 3);
  capSegments = std::max(capSegments, 2);
  const double cylinderHalf = height / 2 - capRadius;
  // Rings from the bottom pole to the top pole: capSegments bands per cap and the side between.
  struct Ring {
    double y;
    double radius;
    glm::dvec2 normal;  // (radial, vertical)
  };
  std::vector<Ring> rings;
  for (int k = 0; k <= capSegments; ++k) {
    const double phi = -std::numbers::pi / 2 + std::numbers::pi / 2 * k / capSegments;
    rings.push_back({-cylinderHalf + capRadius * std::sin(phi),
                     capRadius * std::cos(phi),
                     {std::cos(phi), std::sin(phi)}});
  }
  for (int k = 0; k <= capSegments; ++k) {
    const double phi = std::numbers::pi / 2 * k / capSegments;
    rings.push_back({cylinderHalf + capRadius * std::sin(phi),
                     capRadius * std::cos(phi),
                     {std::cos(phi), std::sin(phi)}});
  }
  MeshBuilder mesh;
  const int columns = radialSegments + 1;
  std::vector<std::uint32_t> grid;
  for (std::size_t j = 0; j < rings.size(); ++j) {
    const Ring& ring = rings[j];
    const double v = height > 0.0 ? 1.0 - (ring.y + height / 2) / height : 0.5;
    for (int i = 0; i <= radialSegments; ++i) {
      const glm::dvec3 d = radialDirection(kTwoPi * i / radialSegments);
      grid.push_back(mesh.addVertex(d * ring.radius + glm::dvec3(0.0, ring.y, 0.0),
                                    d * ring.normal.x + glm::dvec3(0.0, ring.normal.y, 0.0),
                                    {static_cast<double>(i) / radialSegments, v}));
    }
  }
  mesh.addGrid(grid, static_cast<std::size_t>(columns));
  return mesh.finish();
}

std::shared_ptr<Geometry> makeTube(double innerRadius, double outerRadius, double height,
                                   int radialSegments, int heightSegments) {
  outerRadius = nonNegative(outerRadius);
  innerRadius = std::min(nonNegative(innerRadius), outerRadius);
  height = nonNegative(height);
  radialSegments = std::max(radialSegments, 3);
  heightSegments = std::max(heightSegments, 1);
  MeshBuilder mesh;
  const int columns = radialSegments + 1;
  // Walls: the outer one faces out, the inner one in (its quads wound the other way).
  for (int wall = 0; wall < 2; ++wall) {
    const bool outer = wall == 0;
    const double radius = outer ? outerRadius : innerRadius;
    std::vector<std::uint32_t> grid;
    for (int j = 0; j <= heightSegments; ++j) {
      const double f = static_cast<double>(j) / heightSegments;
      for (int i = 0; i <= radialSegments; ++i) {
        const glm::dvec3 d = radialDirection(kTwoPi * i / radialSegments);
        grid.push_back(mesh.addVertex(d * radius + glm::dvec3(0.0, -height / 2 + f * height, 0.0),
                                      outer ? d : -d,
                                      {static_cast<double>(i) / radialSegments, 1.0 - f}));
      }
    }
    mesh.addGrid(grid, static_cast<std::size_t>(columns), !outer);
  }
  // End rings at both heights.
  for (int end = 0; end < 2; ++end) {
    const bool top = end == 1;
    const double y = top ? height / 2 : -height / 2;
    const glm::dvec3 normal(0.0, top ? 1.0 : -1.0, 0.0);
    std::vector<std::uint32_t> outerRing;
    std::vector<std::uint32_t> innerRing;
    for (int i = 0; i <= radialSegments; ++i) {
      const glm::dvec3 d = radialDirection(kTwoPi * i / radialSegments);
      const double innerShare = outerRadius > 0.0 ? innerRadius / outerRadius : 0.0;
      outerRing.push_back(mesh.addVertex(d * outerRadius + glm::dvec3(0.0, y, 0.0), normal,
                                         {0.5 + 0.5 * d.x, 0.5 + 0.5 * d.z}));
      innerRing.push_back(
          mesh.addVertex(d * innerRadius + glm::dvec3(0.0, y, 0.0), normal,
                         {0.5 + 0.5 * innerShare * d.x, 0.5 + 0.5 * innerShare * d.z}));
    }
    for (int i = 0; i < radialSegments; ++i) {
      if (top) {
        mesh.addQuad(innerRing[i], outerRing[i], outerRing[i + 1], innerRing[i + 1]);
      } else {
        mesh.addQuad(outerRing[i], innerRing[i], innerRing[i + 1], outerRing[i + 1]);
      }
    }
  }
  return mesh.finish();
}

}  // namespace orvanel::sg
