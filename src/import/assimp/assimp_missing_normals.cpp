/*
 * Removes unusable stated normals from an Assimp scene before normal generation and puts the
 * usable ones back afterwards. The constructor takes ownership of each affected mesh's normal
 * array and nulls the pointer. restoreStated returns the array whole, or copies its usable entries
 * over the generated ones.
 */
#include "import/assimp/assimp_missing_normals.h"

#include <cmath>

#include <assimp/scene.h>

namespace orvanel::import::assimp::detail {
namespace {

bool usable(const aiVector3D& normal) {
  return usableNormal(normal.x, normal.y, normal.z);
}

}  // namespace

bool usableNormal(float x, float y, float z) {
  // The squared length is summed in double. NaN, infinity or an overflowing square fails isfinite,
  // and a zero length fails the second test.
  const double lengthSquared =
      static_cast<double>(x) * x + static_cast<double>(y) * y + static_cast<double>(z) * z;
  return std::isfinite(lengthSquared) && lengthSquared > 0.0;
}

MissingNormals::MissingNormals(const aiScene& scene) {
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    aiMesh& mesh = *scene.mMeshes[m];
    if (mesh.mNormals == nullptr) {
      continue;
    }
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
      if (!usable(mesh.mNormals[v])) {
        taken_.emplace_back(m, std::unique_ptr<aiVector3D[]>(mesh.mNormals));
        mesh.mNormals = nullptr;
        break;
      }
    }
  }
}

MissingNormals::~MissingNormals() = default;

void MissingNormals::restoreStated(const aiScene& scene) {
  for (auto& [index, stated] : taken_) {
    if (index >= scene.mNumMeshes) {
      continue;
    }
    aiMesh& mesh = *scene.mMeshes[index];
    if (mesh.mNormals == nullptr) {
      mesh.mNormals = stated.release();
      continue;
    }
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
      if (usable(stated[v])) {
        mesh.mNormals[v] = stated[v];
      }
    }
  }
  taken_.clear();
}

}  // namespace orvanel::import::assimp::detail
