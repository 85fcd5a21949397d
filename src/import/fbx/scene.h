#pragma once

#include "import/fbx/scene_animation.h"
#include "import/fbx/scene_attributes.h"
#include "import/fbx/scene_deformers.h"
#include "import/fbx/scene_material.h"
#include "import/fbx/scene_mesh.h"
#include "import/fbx/scene_node.h"
#include "import/fbx/scene_texture.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace orvanel::import::fbx {

/// One coordinate axis with its sign.
enum class CoordinateAxis { positiveX, negativeX, positiveY, negativeY, positiveZ, negativeZ };

struct CoordinateAxes {
  CoordinateAxis right = CoordinateAxis::positiveX;
  CoordinateAxis up = CoordinateAxis::positiveY;
  CoordinateAxis front = CoordinateAxis::positiveZ;
};

/// Scene-wide settings from the file's GlobalSettings.
struct SceneSettings {
  CoordinateAxes originalAxes;  // as the file states them
  double unitMeters = 0.01;     // UnitScaleFactor (centimetres) in metres; never applied
  int timeMode = 0;
  double framesPerSecond = 24.0;
  std::uint32_t version = 0;
  bool ascii = false;
  std::string creator;
  /// Maps the file's axes onto right-handed Y-up (applied to geometry and transforms).
  glm::dmat4 axisConversion{1.0};
};

/// An FBX scene, modelled on ufbx's scene model: typed element lists that refer to each other by
/// index. The root node is `nodes[rootNode]` with element id 0; every record of the file's
/// Objects section takes the next element id in file order. A Scene is a plain value.
struct Scene {
  SceneSettings settings;
  std::size_t rootNode = 0;
  std::size_t elementCount = 0;  // root plus Objects records
  std::vector<Node> nodes;       // root first, then Model records in file order
  std::vector<Mesh> meshes;
  std::vector<Light> lights;
  std::vector<Camera> cameras;
  std::vector<Bone> bones;
  std::vector<Material> materials;
  std::vector<Texture> textures;
  std::vector<Video> videos;
  std::vector<SkinDeformer> skinDeformers;
  std::vector<SkinCluster> skinClusters;
  std::vector<BlendDeformer> blendDeformers;
  std::vector<BlendChannel> blendChannels;
  std::vector<BlendShape> blendShapes;
  std::vector<CacheDeformer> cacheDeformers;
  std::vector<AnimStack> animStacks;
  std::vector<AnimLayer> animLayers;
  std::vector<AnimCurveNode> animCurveNodes;
  std::vector<AnimCurve> animCurves;
  /// Remarks that did not stop the load (for example attributes with inconsistent sizes).
  std::vector<std::string> warnings;
};

}  // namespace orvanel::import::fbx
