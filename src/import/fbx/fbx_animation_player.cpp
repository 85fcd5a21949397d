/*
 * Replays an animation stack of a kept FBX scene onto an already built scene graph.
 * `applyAnimationWithId` finds the stack by its identifier and evaluates the FBX scene at the
 * given time. It then matches each evaluated node to a scene-graph node through the element id
 * encoded in that node's name, and swaps in geometry rebuilt from the evaluated node.
 */
#include "import/fbx/fbx_animation_player.h"

#include "import/fbx/fbx_geometry_builder.h"
#include "import/fbx/fbx_node_names.h"
#include "import/fbx/scene_evaluation.h"

#include <charconv>

namespace orvanel::import::fbx {

FbxAnimationPlayer::FbxAnimationPlayer(Scene scene, FbxBuildInputs inputs)
    : scene_(std::move(scene)), inputs_(std::move(inputs)) {}

std::optional<std::size_t> FbxAnimationPlayer::animationStackForId(const std::string& id) const {
  if (id.empty()) {
    return std::nullopt;
  }
  // Linear scan in stack order, so the first stack with a matching identifier wins.
  for (std::size_t index = 0; index < scene_.animStacks.size(); ++index) {
    if (animationIdentifierForStack(index, scene_.animStacks[index]) == id) {
      return index;
    }
  }
  return std::nullopt;
}

bool FbxAnimationPlayer::canPlayAnimationWithId(const std::string& id) const {
  const std::optional<std::size_t> stack = animationStackForId(id);
  return stack && scene_.animStacks[*stack].hasAnimation();
}

std::map<std::uint32_t, sg::Node*> FbxAnimationPlayer::meshNodeMapForScene(const sg::Scene& scene) {
  // For example, "__fbx_42__Cube" maps to 42. "__fbx_42_x" is rejected because of the missing
  // second underscore, and "__fbx___x" is rejected because it has no digits; a number too large
  // for 32 bits is rejected through the `from_chars` error.
  static constexpr std::string_view kPrefix = "__fbx_";
  std::map<std::uint32_t, sg::Node*> map;
  scene.rootNode()->enumerateChildNodes([&](sg::Node& node, bool&) {
    if (!node.name()) {
      return;
    }
    const std::string_view name = *node.name();
    if (name.substr(0, kPrefix.size()) != kPrefix) {
      return;
    }
    const char* begin = name.data() + kPrefix.size();
    const char* end = name.data() + name.size();
    std::uint32_t id = 0;
    const auto [next, error] = std::from_chars(begin, end, id);
    if (error != std::errc() || next == begin || end - next < 2 || next[0] != '_' ||
        next[1] != '_') {
      return;
    }
    map[id] = &node;
  });
  return map;
}

bool FbxAnimationPlayer::applyAnimationWithId(const std::string& id, double time,
                                              sg::Scene& scene) {
  const std::optional<std::size_t> stack = animationStackForId(id);
  if (!stack || !scene_.animStacks[*stack].hasAnimation()) {
    return false;
  }
  const std::optional<Scene> evaluated = evaluateScene(scene_, *stack, time);
  if (!evaluated) {
    return false;
  }
  // The map is built from the scene on every call, so it reflects the node names as they are now.
  const std::map<std::uint32_t, sg::Node*> nodes = meshNodeMapForScene(scene);
  bool changed = false;
  for (const Node& fbxNode : evaluated->nodes) {
    const auto it = nodes.find(fbxNode.elementId);
    if (it == nodes.end()) {
      continue;
    }
    // A node for which no geometry is built keeps its current geometry and is not counted as
    // changed.
    std::shared_ptr<sg::Geometry> geometry =
        geometryForMeshNode(*evaluated, fbxNode, inputs_, nullptr, false, nullptr);
    if (!geometry) {
      continue;
    }
    sg::Node& node = *it->second;
    // When the material counts match and are nonzero, the node's current materials replace the
    // rebuilt ones, so the materials already on the built node carry over to each frame.
    if (node.geometry() && node.geometry()->materials().size() == geometry->materials().size() &&
        !geometry->materials().empty()) {
      geometry->setMaterials(node.geometry()->materials());
    }
    node.setGeometry(std::move(geometry));
    node.setName(sceneNodeNameForFbxNode(*evaluated, fbxNode));
    changed = true;
  }
  return changed;
}

}  // namespace orvanel::import::fbx
