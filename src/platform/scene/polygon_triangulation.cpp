#include "platform/scene/polygon_triangulation.h"

#include <cmath>
#include <vector>

namespace orvanel::sg {
namespace {

// Ear clipping is quadratic in the corner count; larger polygons are split as fans.
constexpr std::size_t kMaximumEarClippingCorners = 1024;

double cross2(const glm::dvec2& a, const glm::dvec2& b, const glm::dvec2& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool insideTriangle(const glm::dvec2& p, const glm::dvec2& a, const glm::dvec2& b,
                    const glm::dvec2& c) {
  return cross2(a, b, p) >= 0.0 && cross2(b, c, p) >= 0.0 && cross2(c, a, p) >= 0.0;
}

std::size_t earClip(std::span<const glm::dvec3> corners, std::span<std::uint32_t> out) {
  const glm::dvec3 normal = polygonNormal(corners);
  const glm::dvec3 absolute = glm::abs(normal);
  if (!(absolute.x + absolute.y + absolute.z > 0.0) ||
      !std::isfinite(absolute.x + absolute.y + absolute.z)) {
    return triangulateFan(corners.size(), out);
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
  const std::size_t count = corners.size();
  std::vector<glm::dvec2> points(count);
  for (std::size_t i = 0; i < count; ++i) {
    const glm::dvec3& p = corners[i];
    points[i] = flip ? glm::dvec2(p[v], p[u]) : glm::dvec2(p[u], p[v]);
  }
  std::vector<std::uint32_t> remaining(count);
  for (std::size_t i = 0; i < count; ++i) {
    remaining[i] = static_cast<std::uint32_t>(i);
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
      out[written++] = remaining[i0];
      out[written++] = remaining[i1];
      out[written++] = remaining[i2];
      remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(i1));
      cursor = i1 % remaining.size();
      guard = 0;
    } else {
      cursor = (cursor + 1) % n;
      ++guard;
    }
  }
  out[written++] = remaining[0];
  out[written++] = remaining[1];
  out[written++] = remaining[2];
  return written / 3;
}

}  // namespace

glm::dvec3 polygonNormal(std::span<const glm::dvec3> corners) {
  glm::dvec3 normal(0.0);
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const glm::dvec3& a = corners[i];
    const glm::dvec3& b = corners[(i + 1) % corners.size()];
    normal.x += (a.y - b.y) * (a.z + b.z);
    normal.y += (a.z - b.z) * (a.x + b.x);
    normal.z += (a.x - b.x) * (a.y + b.y);
  }
  return normal;
}

std::size_t triangulateFan(std::size_t cornerCount, std::span<std::uint32_t> out) {
  if (cornerCount < 3 || out.size() < 3 * (cornerCount - 2)) {
    return 0;
  }
  const std::size_t count = cornerCount - 2;
  for (std::size_t i = 0; i < count; ++i) {
    out[3 * i] = 0;
    out[3 * i + 1] = static_cast<std::uint32_t>(i + 1);
    out[3 * i + 2] = static_cast<std::uint32_t>(i + 2);
  }
  return count;
}

std::size_t triangulatePolygon(std::span<const glm::dvec3> corners, std::span<std::uint32_t> out) {
  const std::size_t count = corners.size();
  if (count < 3 || out.size() < 3 * (count - 2)) {
    return 0;
  }
  if (count == 3) {
    return triangulateFan(count, out);
  }
  if (count == 4) {
    // Split a quad along the diagonal that keeps both triangles facing the quad's way.
    const glm::dvec3 normal = polygonNormal(corners);
    const glm::dvec3 &p0 = corners[0], &p1 = corners[1], &p2 = corners[2], &p3 = corners[3];
    const bool firstDiagonalOk = glm::dot(glm::cross(p1 - p0, p2 - p0), normal) >= 0.0 &&
                                 glm::dot(glm::cross(p2 - p0, p3 - p0), normal) >= 0.0;
    if (firstDiagonalOk) {
      return triangulateFan(count, out);
    }
    const std::uint32_t split[6] = {1, 2, 3, 1, 3, 0};
    std::copy(std::begin(split), std::end(split), out.begin());
    return 2;
  }
  if (count > kMaximumEarClippingCorners) {
    return triangulateFan(count, out);
  }
  return earClip(corners, out);
}

}  // namespace orvanel::sg
