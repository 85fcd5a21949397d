#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "scene/scene_model_entry.h"
#include "scene/viewport_transform_target.h"

namespace orvanel::sg {
class Node;
}

namespace orvanel {

/// What the analysis overlays describe, as the scene controller holds it when they are built:
/// the transform target and selection, the loaded instances and their roots, the scene transform
/// node and the target's world pivot. A view for the duration of one build.
struct OverlaySubject {
  const std::optional<ViewportTransformTarget>& transformTarget;
  const std::optional<std::string>& selectedModelInstanceID;
  const std::map<std::string, SceneModelEntry>& modelEntries;
  const std::vector<std::shared_ptr<sg::Node>>& modelRootNodes;
  const std::shared_ptr<sg::Node>& sceneTransformNode;
  std::optional<glm::vec3> targetWorldPivot;

  /// The entry of an instance, or null.
  const SceneModelEntry* entry(const std::string& id) const;
};

/// The model roots the overlays describe: all of them for the scene target, the target's or
/// else the selected instance's root, all roots with neither.
std::vector<std::shared_ptr<sg::Node>> targetModelRootsForOverlays(const OverlaySubject& subject);
/// The node whose space the rigging and vertex overlays use: the scene transform node for the
/// scene target (or for loaded models with no target and no selection), else the target's or
/// the selected instance's root; null when that root is missing or nothing is loaded.
std::shared_ptr<sg::Node> overlayCoordinateNode(const OverlaySubject& subject);
/// True when a geometry node under the roots is neither hidden nor under a hidden node.
bool rootsContainVisibleGeometry(const std::vector<std::shared_ptr<sg::Node>>& roots);

/// "__OrvanelSelectionOverlay": the twelve teal edges of the world box around the selected
/// part, or else the overlay roots; null when there is nothing visible to frame or the selected
/// part's node is missing or hidden.
std::shared_ptr<sg::Node> makeSelectionOverlay(const OverlaySubject& subject);
/// "__OrvanelPivotOverlay": red, green and blue arrows and a centre sphere at the target's pivot
/// (else the selected root's or the scene transform node's world position).
std::shared_ptr<sg::Node> makePivotOverlay(const OverlaySubject& subject);
/// "__OrvanelRiggingOverlay": a yellow sphere on every node of each skeleton and a line to each
/// child, in the coordinate node's space; empty without a coordinate node.
std::shared_ptr<sg::Node> makeRiggingOverlay(const OverlaySubject& subject);
/// "__OrvanelMeshVertexOverlay": red points on the vertices of every geometry under the overlay
/// roots, hidden ones included; empty without a coordinate node.
std::shared_ptr<sg::Node> makeMeshVertexOverlay(const OverlaySubject& subject);

}  // namespace orvanel
