#include "import/stl/stl_facet_arrays.h"

#include <utility>
#include <vector>

#include "platform/memory/huge_page_advice.h"

namespace orvanel::import::stl {
namespace {

// The cosine of the largest angle between a file normal and its face's normal that still counts
// as the same direction: about 0.08 degrees, which changes the light on a face by less than a
// thousandth, a third of a step of an 8-bit channel.
constexpr double kSameDirection = 0.999999;

// Whether a facet drawn with its face's normal looks as it does with the file's `normal`: the
// file's is zero (the face's is meant), the facet has no area (it is never drawn) or the two
// point the same way. A normal or a corner that is not finite never agrees.
bool faceNormalWillDo(const float* normal, const float* corners) {
  const double n[3] = {normal[0], normal[1], normal[2]};
  if (n[0] == 0.0 && n[1] == 0.0 && n[2] == 0.0) {
    return true;
  }
  const double u[3] = {double{corners[3]} - corners[0], double{corners[4]} - corners[1],
                       double{corners[5]} - corners[2]};
  const double v[3] = {double{corners[6]} - corners[0], double{corners[7]} - corners[1],
                       double{corners[8]} - corners[2]};
  const double face[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                          u[0] * v[1] - u[1] * v[0]};
  const double faceLength2 = face[0] * face[0] + face[1] * face[1] + face[2] * face[2];
  if (faceLength2 == 0.0) {
    return true;
  }
  const double normalLength2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
  const double along = n[0] * face[0] + n[1] * face[1] + n[2] * face[2];
  return along > 0.0 &&
         along * along >= kSameDirection * kSameDirection * normalLength2 * faceLength2;
}

// Appends the facet's normal at its three corners: the file's, or its face's where the file's is
// zero.
void appendCornerNormals(const float* normal, const float* corners, std::vector<float>& normals) {
  float n[3] = {normal[0], normal[1], normal[2]};
  if (n[0] == 0.0f && n[1] == 0.0f && n[2] == 0.0f) {
    detail::triangleNormal(corners, corners + 3, corners + 6, n);
  }
  normals.insert(normals.end(), {n[0], n[1], n[2], n[0], n[1], n[2], n[0], n[1], n[2]});
}

}  // namespace

void StlFacetArrays::reserve(std::size_t facets) {
  memory::reserveLarge(arrays_.positions, facets * 9);
  memory::reserveLarge(fileNormals_, facets * 3);
}

void StlFacetArrays::append(const float* normal, const float* corners) {
  if (!storesNormals_) {
    if (faceNormalWillDo(normal, corners)) {
      arrays_.positions.insert(arrays_.positions.end(), corners, corners + 9);
      fileNormals_.insert(fileNormals_.end(), normal, normal + 3);
      return;
    }
    storeNormals();
  }
  arrays_.positions.insert(arrays_.positions.end(), corners, corners + 9);
  appendCornerNormals(normal, corners, arrays_.normals);
}

void StlFacetArrays::storeNormals() {
  storesNormals_ = true;
  memory::reserveLarge(arrays_.normals, arrays_.positions.capacity());
  const float* corners = arrays_.positions.data();
  for (std::size_t facet = 0; facet < facetCount(); ++facet, corners += 9) {
    appendCornerNormals(&fileNormals_[3 * facet], corners, arrays_.normals);
  }
  std::vector<float>().swap(fileNormals_);
}

detail::MeshArrays StlFacetArrays::take() {
  arrays_.consecutiveTriangles = true;
  storesNormals_ = false;
  std::vector<float>().swap(fileNormals_);
  return std::exchange(arrays_, {});
}

}  // namespace orvanel::import::stl
