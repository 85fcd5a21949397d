#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvanel::import::fbx {

/// One bone's influence on a skinned mesh.
struct SkinCluster {
  std::uint32_t elementId = 0;
  std::string name;
  std::optional<std::size_t> boneNode;
  std::vector<std::uint32_t> vertices;  // control point indices
  std::vector<double> weights;
  /// Maps the mesh node's space to the bone's space at bind time (in the scene's axes); the mesh
  /// node's geometric transform comes on top when skinning.
  glm::dmat4 meshNodeToBone{1.0};
};

/// Linear blend skinning of one or more meshes.
struct SkinDeformer {
  std::uint32_t elementId = 0;
  std::string name;
  std::vector<std::size_t> clusters;
};

struct BlendShape {
  std::uint32_t elementId = 0;
  std::string name;
  std::vector<std::uint32_t> vertices;
  std::vector<glm::dvec3> offsets;
};

struct BlendChannel {
  std::uint32_t elementId = 0;
  std::string name;
  double weight = 0.0;  // 0..1
  std::vector<std::size_t> shapes;
};

struct BlendDeformer {
  std::uint32_t elementId = 0;
  std::string name;
  std::vector<std::size_t> channels;
};

/// A geometry cache deformer. Its external cache files are never opened.
struct CacheDeformer {
  std::uint32_t elementId = 0;
  std::string name;
};

}  // namespace orvanel::import::fbx
