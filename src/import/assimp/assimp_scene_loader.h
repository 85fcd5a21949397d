#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "import/common/texture_cache.h"
#include "import/common/texture_notice.h"
#include "platform/image/image_decoder.h"
#include "platform/memory/work_budget.h"
#include "platform/scene/scene.h"

namespace orvanel::import::assimp {

/// Where textures are looked up and how large they may be.
struct AssimpLoadOptions {
  /// Folders searched, in order, after the model's own folder for texture files.
  std::vector<std::filesystem::path> assetDirectories;
  /// The largest width or height of a decoded texture (the GPU's maximum texture size).
  int maximumTextureSide = image::kMaximumTextureSide;
  /// Joins only vertices that are equal bit for bit, in a pass of our own instead of Assimp's
  /// JoinIdenticalVertices step (which also merges vertices within a tolerance, and for large
  /// meshes takes several times the import's time and memory).
  bool joinBitIdenticalVerticesOnly = false;
  /// Assimp opens the model file and no file it names (an OBJ file's material libraries are read
  /// by our own reader, which applies them afterwards).
  bool readModelFileOnly = false;
  /// The meshes' vertex colours are left out (an OBJ file whose colours the importer misplaces).
  bool withoutVertexColors = false;
  /// When set, the nodes, elements and triangles converted are charged to it.
  memory::WorkBudget* budget = nullptr;
  /// Where the textures are registered, each file and each embedded texture once; when unset,
  /// with a cache of the load's own.
  std::shared_ptr<import::TextureCache> images;
};

/// The converted scene and the textures that could not be used (the materials keep a reference
/// to their path without an image).
struct AssimpLoadResult {
  std::shared_ptr<sg::Scene> scene;
  std::vector<import::TextureNotice> textureNotices;
};

/// Reads an OBJ, DAE, STL or PLY file with Assimp and converts it into a scene graph: the node
/// hierarchy with names and transforms, geometry (positions, normals generated when missing or
/// of zero length, with a crease angle of 80 degrees, vertex colours, every UV set, bones),
/// materials and their textures, cameras, lights and animation lengths. Polygons are triangulated.
/// Assimp opens files only inside the model's folder and never through a symbolic link; textures
/// are looked up in the model's folder and the asset directories the same way. Z-up Collada files
/// are turned upright as the format defines. Throws AssimpLoadError when Assimp cannot read the
/// file.
AssimpLoadResult loadAssimpScene(const std::filesystem::path& modelFile,
                                 const AssimpLoadOptions& options);

}  // namespace orvanel::import::assimp
