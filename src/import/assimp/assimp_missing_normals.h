#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <assimp/vector3.h>

struct aiScene;

namespace orvanel::import::assimp::detail {

/// Where normals are generated, faces meeting at more than this angle keep their own normals: a
/// cube's faces stay flat while a sphere is smooth.
inline constexpr float kCreaseAngleDegrees = 80.0f;

/// Whether a stated normal (x, y, z) gives a direction: of a length above zero, and finite.
bool usableNormal(float x, float y, float z);

/// Normals a file states with zero length (or not as numbers) count as missing: a face drawn
/// with them would have no direction to be lit from. Constructed on an imported scene, it takes
/// the normals of every mesh that holds such a normal, so that Assimp's normal generation fills
/// the mesh; `restoreStated` then writes the usable stated normals back over the generated ones.
/// Vertex indices must not change between the two (no vertex join in between).
class MissingNormals {
 public:
  explicit MissingNormals(const aiScene& scene);
  MissingNormals(const MissingNormals&) = delete;
  MissingNormals& operator=(const MissingNormals&) = delete;
  ~MissingNormals();

  /// Puts the stated normals back: over the generated ones where the stated one is usable, and
  /// whole where no normals were generated (line and point meshes).
  void restoreStated(const aiScene& scene);

 private:
  std::vector<std::pair<unsigned, std::unique_ptr<aiVector3D[]>>> taken_;
};

}  // namespace orvanel::import::assimp::detail
