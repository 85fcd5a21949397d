#include "import/fbx/mesh_processing.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace orvanel::fbx {

namespace {

// Ear clipping is quadratic in the corner count; larger polygons are split as fans.
constexpr std::size_t kMaximumEarClippingCorners = 1024;

glm::dvec3 cornerPosition(const Mesh& mesh, std::uint32_t corner) {
  return mesh.vertexPosition[corner];
}

glm::dvec3 newellNormal(const Mesh& mesh, const Face& face) {
  glm::dvec3 normal(0.0);
  for (std::uint32_t i = 0; i < face.indexCount; ++i) {
    const glm::dvec3 a = cornerPosition(mesh, face.indexBegin + i);
    const glm::dvec3 b = cornerPosition(mesh, face.indexBegin + (i + 1) % face.indexCount);
    normal.x += (a.y - b.y) * (a.z + b.z);
    normal.y += (a.z - b.z) * (a.x + b.x);
    normal.z += (a.x - b.x) * (a.y + b.y);
  }
  return normal;
}

double cross2(const glm::dvec2& a, const glm::dvec2& b, const glm::dvec2& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool insideTriangle(const glm::dvec2& p, const glm::dvec2& a, const glm::dvec2& b,
                    const glm::dvec2& c) {
  return cross2(a, b, p) >= 0.0 && cross2(b, c, p) >= 0.0 && cross2(c, a, p) >= 0.0;
}

std::size_t fan(const Face& face, std::span<std::uint32_t> out) {
  const std::size_t count = face.indexCount - 2;
  for (std::size_t i = 0; i < count; ++i) {
    out[3 * i] = face.indexBegin;
    out[3 * i + 1] = face.indexBegin + static_cast<std::uint32_t>(i) + 1;
    out[3 * i + 2] = face.indexBegin + static_cast<std::uint32_t>(i) + 2;
  }
  return count;
}

std::size_t earClip(const Mesh& mesh, const Face& face, std::span<std::uint32_t> out) {
  const glm::dvec3 normal = newellNormal(mesh, face);
  const glm::dvec3 absolute = glm::abs(normal);
  if (!(absolute.x + absolute.y + absolute.z > 0.0) ||
      !std::isfinite(absolute.x + absolute.y + absolute.z)) {
    return fan(face, out);
  }
  // Project onto the plane of the two axes the normal points least along, keeping orientation.
  int dropped = 2;
  if (absolute.x >= absolute.y && absolute.x >= absolute.z) {
    dropped = 0;
  } else if (absolute.y >= absolute.z) {
    dropped = 1;
  }
  const int u = (dropped + 1) % 3;
  const int v = (dropped + 2) % 3;
  const bool flip = normal[dropped] < 0.0;
  std::vector<glm::dvec2> points(face.indexCount);
  for (std::uint32_t i = 0; i < face.indexCount; ++i) {
    const glm::dvec3 p = cornerPosition(mesh, face.indexBegin + i);
    points[i] = flip ? glm::dvec2(p[v], p[u]) : glm::dvec2(p[u], p[v]);
  }
  std::vector<std::uint32_t> remaining(face.indexCount);
  for (std::uint32_t i = 0; i < face.indexCount; ++i) {
    remaining[i] = i;
  }
  std::size_t written = 0;
  std::size_t guard = 0;
  std::size_t cursor = 0;
  while (remaining.size() > 3) {
    const std::size_t n = remaining.size();
    const std::size_t i0 = (cursor + n - 1) % n;
    const std::size_t i1 = cursor % n;
    const std::size_t i2 = (cursor + 1) % n;
    const glm::dvec2& a = points[remaining[i0]];
    const glm::dvec2& b = points[remaining[i1]];
    const glm::dvec2& c = points[remaining[i2]];
    bool isEar = cross2(a, b, c) > 0.0;
    for (std::size_t k = 0; isEar && k < n; ++k) {
      if (k == i0 || k == i1 || k == i2) {
        continue;
      }
      const glm::dvec2& p = points[remaining[k]];
      if (p != a && p != b && p != c && insideTriangle(p, a, b, c)) {
        isEar = false;
      }
    }
    // After a full round without an ear (degenerate or self-intersecting input) cut anyway.
    if (isEar || guard >= n) {
      out[written++] = face.indexBegin + remaining[i0];
      out[written++] = face.indexBegin + remaining[i1];
      out[written++] = face.indexBegin + remaining[i2];
      remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(i1));
      cursor = i1 % remaining.size();
      guard = 0;
    } else {
      cursor = (cursor + 1) % n;
      ++guard;
    }
  }
  out[written++] = face.indexBegin + remaining[0];
  out[written++] = face.indexBegin + remaining[1];
  out[written++] = face.indexBegin + remaining[2];
  return written / 3;
}

}  // namespace

std::size_t triangulateFace(const Mesh& mesh, const Face& face, std::span<std::uint32_t> out) {
  if (face.indexCount < 3 || out.size() < 3 * (std::size_t{face.indexCount} - 2) ||
      std::size_t{face.indexBegin} + face.indexCount > mesh.vertexIndices.size()) {
    return 0;
  }
  if (face.indexCount == 3 || !mesh.vertexPosition.exists) {
    return fan(face, out);
  }
  if (face.indexCount == 4) {
    // Split a quad along the diagonal that keeps both triangles facing the quad's way.
    const glm::dvec3 normal = newellNormal(mesh, face);
    const glm::dvec3 p0 = cornerPosition(mesh, face.indexBegin);
    const glm::dvec3 p1 = cornerPosition(mesh, face.indexBegin + 1);
    const glm::dvec3 p2 = cornerPosition(mesh, face.indexBegin + 2);
    const glm::dvec3 p3 = cornerPosition(mesh, face.indexBegin + 3);
    const bool firstDiagonalOk = glm::dot(glm::cross(p1 - p0, p2 - p0), normal) >= 0.0 &&
                                 glm::dot(glm::cross(p2 - p0, p3 - p0), normal) >= 0.0;
    if (firstDiagonalOk) {
      return fan(face, out);
    }
    const std::uint32_t b = face.indexBegin;
    const std::uint32_t split[6] = {b + 1, b + 2, b + 3, b + 1, b + 3, b};
    std::copy(std::begin(split), std::end(split), out.begin());
    return 2;
  }
  if (face.indexCount > kMaximumEarClippingCorners) {
    return fan(face, out);
  }
  return earClip(mesh, face, out);
}

namespace detail {

namespace {

template <typename T>
void reverseFaces(VertexAttribute<T>& attribute, const std::vector<Face>& faces) {
  if (!attribute.exists) {
    return;
  }
  for (const Face& face : faces) {
    std::reverse(attribute.indices.begin() + face.indexBegin,
                 attribute.indices.begin() + face.indexBegin + face.indexCount);
  }
}

}  // namespace

void convertMeshAxes(Mesh& mesh, const glm::dmat4& conversion) {
  const glm::dmat3 linear(conversion);
  if (linear == glm::dmat3(1.0)) {
    return;
  }
  for (glm::dvec3& vertex : mesh.vertices) {
    vertex = linear * vertex;
  }
  for (glm::dvec3& position : mesh.vertexPosition.values) {
    position = linear * position;
  }
  for (glm::dvec3& normal : mesh.vertexNormal.values) {
    normal = linear * normal;
  }
  for (glm::dvec3& tangent : mesh.vertexTangent.values) {
    tangent = linear * tangent;
  }
  if (glm::determinant(linear) < 0.0) {
    for (const Face& face : mesh.faces) {
      std::reverse(mesh.vertexIndices.begin() + face.indexBegin,
                   mesh.vertexIndices.begin() + face.indexBegin + face.indexCount);
    }
    reverseFaces(mesh.vertexPosition, mesh.faces);
    reverseFaces(mesh.vertexNormal, mesh.faces);
    reverseFaces(mesh.vertexTangent, mesh.faces);
    reverseFaces(mesh.vertexColor, mesh.faces);
    for (UvSet& set : mesh.uvSets) {
      reverseFaces(set.uv, mesh.faces);
    }
  }
}

void generateMissingNormals(Mesh& mesh) {
  if (!mesh.vertexPosition.exists) {
    return;
  }
  auto usable = [](const glm::dvec3& normal) {
    const double length = glm::length(normal);
    return length > 0.0 && std::isfinite(length);
  };
  auto faceNormal = [&](const Face& face) {
    const glm::dvec3 normal = newellNormal(mesh, face);
    return usable(normal) ? glm::normalize(normal) : glm::dvec3(0.0, 1.0, 0.0);
  };
  if (!mesh.vertexNormal.exists) {
    VertexAttribute<glm::dvec3>& normals = mesh.vertexNormal;
    normals.values.reserve(mesh.faces.size());
    normals.indices.assign(mesh.vertexIndices.size(), 0);
    for (const Face& face : mesh.faces) {
      const auto value = static_cast<std::uint32_t>(normals.values.size());
      normals.values.push_back(faceNormal(face));
      std::fill_n(normals.indices.begin() + face.indexBegin, face.indexCount, value);
    }
    normals.exists = true;
    mesh.normalsGenerated = true;
    return;
  }
  VertexAttribute<glm::dvec3>& normals = mesh.vertexNormal;
  if (std::all_of(normals.values.begin(), normals.values.end(), usable)) {
    return;
  }
  for (const Face& face : mesh.faces) {
    std::optional<std::uint32_t> replacement;
    for (std::uint32_t corner = face.indexBegin; corner < face.indexBegin + face.indexCount;
         ++corner) {
      if (usable(normals[corner])) {
        continue;
      }
      if (!replacement) {
        replacement = static_cast<std::uint32_t>(normals.values.size());
        normals.values.push_back(faceNormal(face));
      }
      normals.indices[corner] = *replacement;
    }
  }
  mesh.normalsGenerated = true;
}

}  // namespace detail
}  // namespace orvanel::fbx
