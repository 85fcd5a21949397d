/*
 * Builds a scene graph from one FBX file. buildScene parses the file and then chooses a mode: a
 * flattened list of geometry nodes when the file has animation curves or skin, blend or cache
 * deformers, and a mirror of the authored hierarchy otherwise. Both modes share one BuildState,
 * which gathers notices, records fallback material use and charges the work budget for repeated
 * mesh use and for built elements. After the build it rejects a scene without geometry, derives
 * counts and animation dictionaries, frees data no playback can need, and moves the FBX scene into
 * the animation player. loadScene turns allocation failures into outOfMemory.
 */
#include "import/fbx/fbx_scene_builder.h"

#include "import/common/model_reader.h"
#include "import/fbx/fbx_geometry_builder.h"
#include "import/fbx/fbx_load_error.h"
#include "import/fbx/fbx_loader.h"
#include "import/fbx/fbx_node_names.h"
#include "import/fbx/fbx_scene_builder_error.h"
#include "platform/process/process_cancellation.h"
#include "platform/scene/node_metadata.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <set>
#include <stdexcept>

namespace orvanel::import::fbx {

namespace {

// Holds references to the parsed scene and the inputs, so both must outlive the build. Diagnostics
// gather in the order nodes are built.
struct BuildState {
  const fbx::Scene& scene;
  const FbxBuildInputs& inputs;
  std::vector<std::string> diagnostics;
  bool usedFallback = false;
  memory::WorkBudget* budget = nullptr;
  // Meshes built at least once: the reader charged each mesh's triangles once, every further
  // node that shows it builds (and draws) them again.
  std::vector<bool> meshBuilt;
};

// Charges the triangles of a node's mesh when it is not the mesh's first use (the reader
// charged the nodes and each mesh once).
void chargeMeshUse(BuildState& state, const fbx::Node& node) {
  // Without a budget nothing is charged, and a node without a mesh never touches meshBuilt.
  if (state.budget == nullptr || !node.mesh) {
    return;
  }
  // Grows lazily to the mesh count; new entries start false, and later calls at the same size
  // change nothing.
  state.meshBuilt.resize(state.scene.meshes.size());
  // Example: mesh 3 shown by two nodes. The first call only flags it; the second charges the
  // mesh's numTriangles.
  if (state.meshBuilt[*node.mesh]) {
    state.budget->charge(memory::WorkBudget::Measure::triangles,
                         state.scene.meshes[*node.mesh].numTriangles);
  }
  state.meshBuilt[*node.mesh] = true;
}

// Charges the elements of a geometry built for one node: every node builds its own.
void chargeElements(BuildState& state, const sg::Geometry& geometry) {
  // Charges the element count of every built geometry, including the first use of a mesh.
  if (state.budget != nullptr) {
    state.budget->charge(memory::WorkBudget::Measure::elements, geometry.elements().size());
  }
}

void configureSourceMetadata(sg::Node& target, const fbx::Node& node, bool authored) {
  // Helper nodes get no source metadata.
  if (node.isGeometryTransformHelper || node.isScaleHelper) {
    return;
  }
  auto metadata = sg::makeNodeMetadata();
  (*metadata)["OrvanelSourceNodeID"] = "fbx:" + std::to_string(node.elementId);
  (*metadata)["OrvanelSourceNodeName"] = stringFromFbx(node.name).value_or("");
  (*metadata)["OrvanelIsSyntheticPrimitive"] = false;
  (*metadata)["OrvanelUsesAuthoredHierarchy"] = authored;
  (*metadata)["OrvanelIsNonAddressableNode"] =
      static_cast<std::int64_t>(node.light || node.camera ? 1 : 0);
  target.setOrvanelMetadata(std::move(metadata));
}

// Cancellation is checked once per node. When no geometry is built, the node is still returned and
// added, without geometry.
std::shared_ptr<sg::Node> authoredNode(BuildState& state, const fbx::Node& node) {
  checkProcessCancellation();
  chargeMeshUse(state, node);
  auto built = sg::Node::make(authoredNodeNameForFbxNode(state.scene, node));
  built->setTransform(node.nodeToParent);
  built->setHidden(!node.visible);
  configureSourceMetadata(*built, node, true);
  if (node.mesh) {
    if (auto geometry = geometryForMeshNode(state.scene, node, state.inputs, &state.diagnostics,
                                            true, &state.usedFallback)) {
      chargeElements(state, *geometry);
      built->setGeometry(std::move(geometry));
    }
  }
  return built;
}

// Mirrors the node tree below `node` depth first, in the order a recursive walk would build it,
// without recursion.
std::shared_ptr<sg::Node> nodeForAuthoredHierarchy(BuildState& state, const fbx::Node& node) {
  std::shared_ptr<sg::Node> top;
  // A stack of (source node, already built parent) pairs; a null parent marks the top node, which
  // is the one returned.
  std::vector<std::pair<const fbx::Node*, sg::Node*>> pending{{&node, nullptr}};
  while (!pending.empty()) {
    const auto [source, parent] = pending.back();
    pending.pop_back();
    std::shared_ptr<sg::Node> built = authoredNode(state, *source);
    if (parent) {
      parent->addChild(built);
    } else {
      top = built;
    }
    // Children are pushed in reverse so the first child is popped next. Example: children a, b, c
    // are pushed as c, b, a, so a and its whole subtree are built before b, which is recursive
    // pre-order.
    for (auto child = source->children.rbegin(); child != source->children.rend(); ++child) {
      pending.emplace_back(&state.scene.nodes[*child], built.get());
    }
  }
  return top;
}

void buildAuthored(BuildState& state, sg::Scene& target) {
  // The root itself gets no scene node; each of its children becomes a top-level node.
  const fbx::Node& root = state.scene.nodes[state.scene.rootNode];
  for (std::size_t childIndex : root.children) {
    const fbx::Node& child = state.scene.nodes[childIndex];
    std::shared_ptr<sg::Node> built = nodeForAuthoredHierarchy(state, child);
    // Replaces the nodeToParent transform set in authoredNode with one that includes the root's
    // nodeToWorld, so the root's own transform is not lost.
    built->setTransform(root.nodeToWorld * child.nodeToParent);
    target.rootNode()->addChild(built);
  }
}

void buildFlattened(BuildState& state, sg::Scene& target) {
  // The hierarchy notice is always the first diagnostic of a flattened build.
  state.diagnostics.push_back(FbxSceneBuilder::kHierarchyNotice);
  // Visits every node, the root included, in the order of scene.nodes; nodes that yield no
  // geometry are skipped but still counted by chargeMeshUse.
  for (const fbx::Node& node : state.scene.nodes) {
    checkProcessCancellation();
    chargeMeshUse(state, node);
    auto geometry = geometryForMeshNode(state.scene, node, state.inputs, &state.diagnostics, false,
                                        &state.usedFallback);
    if (!geometry) {
      continue;
    }
    chargeElements(state, *geometry);
    auto built = sg::Node::make(std::move(geometry));
    built->setName(sceneNodeNameForFbxNode(state.scene, node));
    configureSourceMetadata(*built, node, false);
    target.rootNode()->addChild(built);
  }
}

// One dictionary per stack, in stack order, always with every key except "framesPerSecond".
std::vector<FbxAnimationDictionary> animationDictionaries(const fbx::Scene& scene) {
  std::vector<FbxAnimationDictionary> animations;
  for (std::size_t index = 0; index < scene.animStacks.size(); ++index) {
    const fbx::AnimStack& stack = scene.animStacks[index];
    FbxAnimationDictionary dictionary;
    dictionary["id"] = animationIdentifierForStack(index, stack);
    dictionary["name"] =
        stringFromFbx(stack.name).value_or("Animation " + std::to_string(index + 1));
    dictionary["startTime"] = stack.timeBegin;
    dictionary["endTime"] = stack.timeEnd;
    const double duration = stack.timeEnd - stack.timeBegin;
    dictionary["duration"] = duration >= 0.0 ? duration : 0.0;  // also 0 for NaN
    // A rate that is not positive, or NaN, is left out, so readers fall back to their own default.
    if (scene.settings.framesPerSecond > 0.0) {
      dictionary["framesPerSecond"] = scene.settings.framesPerSecond;
    }
    animations.push_back(std::move(dictionary));
  }
  return animations;
}

// The player rebuilds geometry only for a stack that animates something. Without one, what only
// a rebuild reads (the meshes' vertex data, skin and blend shape weights, embedded image bytes,
// all already converted into the built scene or copied into the texture cache) is given back
// before rendering needs its own memory; the player keeps the rest for as long as it is held.
void releaseUnplayableData(fbx::Scene& scene) {
  // If any stack animates something, all data is kept for the player's rebuilds.
  if (std::any_of(scene.animStacks.begin(), scene.animStacks.end(),
                  [](const fbx::AnimStack& stack) { return stack.hasAnimation(); })) {
    return;
  }
  for (fbx::Mesh& mesh : scene.meshes) {
    mesh.faces = {};
    mesh.faceMaterial = {};
    mesh.vertexPosition = {};
    mesh.vertexNormal = {};
    mesh.vertexTangent = {};
    mesh.vertexColor = {};
    mesh.uvSets = {};
    mesh.skinnedPosition = {};
    mesh.skinnedNormal = {};
  }
  for (fbx::SkinCluster& cluster : scene.skinClusters) {
    cluster.vertices = {};
    cluster.weights = {};
  }
  for (fbx::BlendShape& shape : scene.blendShapes) {
    shape.vertices = {};
    shape.offsets = {};
  }
  for (fbx::Texture& texture : scene.textures) {
    texture.content = {};
  }
  for (fbx::Video& video : scene.videos) {
    video.content = {};
  }
}

// The set removes duplicates. Example: a bone attribute with element id 5 and a skin cluster whose
// bone node also has id 5 count as one bone.
std::int64_t boneCount(const fbx::Scene& scene) {
  std::set<std::uint32_t> ids;
  for (const fbx::Bone& bone : scene.bones) {
    ids.insert(bone.elementId);
  }
  for (const fbx::SkinCluster& cluster : scene.skinClusters) {
    if (cluster.boneNode) {
      ids.insert(scene.nodes[*cluster.boneNode].elementId);
    }
  }
  return static_cast<std::int64_t>(ids.size());
}

FbxSceneBuildResult buildScene(const std::filesystem::path& modelPath,
                               const std::vector<std::filesystem::path>& assetDirectories,
                               int maximumTextureSide, memory::WorkBudget* budget,
                               std::shared_ptr<import::TextureCache> images) {
  fbx::Scene fbxScene;
  try {
    fbx::LoadOptions options;
    options.budget = budget;
    fbxScene = fbx::loadFile(modelPath, options);
  } catch (const detail::LoadError& error) {
    throw FbxSceneBuilderError::unreadable(error.description());
  }
  const FbxBuildInputs inputs{
      modelPath, assetDirectories, maximumTextureSide,
      images ? std::move(images) : std::make_shared<import::TextureCache>()};
  auto scene = sg::Scene::make();
  BuildState state{fbxScene, inputs, {}, false, budget, {}};
  // The scene is flattened when any animation curve or any skin, blend or cache deformer is
  // present, even if nothing plays.
  const bool flattened = !fbxScene.animCurves.empty() || !fbxScene.skinDeformers.empty() ||
                         !fbxScene.blendDeformers.empty() || !fbxScene.cacheDeformers.empty();
  if (flattened) {
    buildFlattened(state, *scene);
  } else {
    buildAuthored(state, *scene);
  }
  // Throws after the build, so a file whose nodes produce no geometry fails even though parsing
  // succeeded.
  if (!containsGeometry(*scene->rootNode())) {
    throw FbxSceneBuilderError::noGeometry();
  }
  const auto skeletons = static_cast<std::int64_t>(fbxScene.skinDeformers.size());
  const std::int64_t bones = boneCount(fbxScene);
  std::vector<FbxAnimationDictionary> animations = animationDictionaries(fbxScene);
  // Counts, dictionaries, diagnostics and the fallback flag are all taken before the release and
  // the move below, because fbxScene cannot be read once it has moved into the player.
  std::vector<std::string> diagnostics = std::move(state.diagnostics);
  const bool usedFallback = state.usedFallback;
  releaseUnplayableData(fbxScene);
  auto player = std::make_shared<FbxAnimationPlayer>(std::move(fbxScene), inputs);
  return FbxSceneBuildResult(std::move(scene), skeletons, bones, std::move(animations),
                             std::move(diagnostics), usedFallback, std::move(player));
}

}  // namespace

FbxSceneBuildResult FbxSceneBuilder::loadScene(
    const std::filesystem::path& modelPath,
    const std::vector<std::filesystem::path>& assetDirectories, int maximumTextureSide,
    memory::WorkBudget* budget, std::shared_ptr<import::TextureCache> images) {
  // Allocation failures and length errors from parsing or building both become outOfMemory;
  // builder errors and all other exceptions pass through unchanged.
  try {
    return buildScene(modelPath, assetDirectories, maximumTextureSide, budget, std::move(images));
  } catch (const std::bad_alloc&) {
    throw FbxSceneBuilderError::outOfMemory();
  } catch (const std::length_error&) {
    throw FbxSceneBuilderError::outOfMemory();
  }
}

}  // namespace orvanel::import::fbx
