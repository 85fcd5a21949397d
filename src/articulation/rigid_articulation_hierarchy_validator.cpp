#include "articulation/rigid_articulation_hierarchy_validator.h"

#include <algorithm>
#include <unordered_set>

#include "articulation/detail/part_name_index.h"

namespace orvanel {
namespace {

using PathSet = std::unordered_set<ModelNodePath>;

bool hasParent(const ModelPartDescriptor& part, const ModelNodePath& parent) {
  return !part.path.isRoot() && part.path.parent() == parent;
}

// The parts of `names`, each the one part of its name; nothing when a name has none or several.
std::optional<std::vector<const ModelPartDescriptor*>> uniqueParts(
    const detail::PartNameIndex& index, const std::vector<std::string>& names) {
  std::vector<const ModelPartDescriptor*> parts;
  for (const std::string& name : names) {
    const ModelPartDescriptor* part = index.unique(name);
    if (part == nullptr) {
      return std::nullopt;
    }
    parts.push_back(part);
  }
  return parts;
}

PathSet pathsOf(const std::vector<const ModelPartDescriptor*>& parts) {
  PathSet paths;
  for (const ModelPartDescriptor* part : parts) {
    paths.insert(part->path);
  }
  return paths;
}

PathSet childPaths(const ModelPartDescriptor& part) {
  PathSet paths;
  for (const ModelPartDescriptor& child : part.children) {
    paths.insert(child.path);
  }
  return paths;
}

}  // namespace

bool rigidArticulationHierarchyMatchesExactly(const RigidArticulationDescriptor& descriptor,
                                              const std::vector<ModelPartDescriptor>& parts) {
  const detail::PartNameIndex index(parts, descriptor);

  const ModelPartDescriptor* root = index.unique(descriptor.rootNodeName);
  const ModelPartDescriptor* pivot = index.unique(descriptor.pivotNodeName);
  if (root == nullptr || pivot == nullptr || !hasParent(*root, ModelNodePath::root()) ||
      !hasParent(*pivot, root->path) || root->hasGeometry || pivot->hasGeometry) {
    return false;
  }
  const auto fixed = uniqueParts(index, descriptor.fixedPartNodeNames);
  const auto moving = uniqueParts(index, descriptor.movingPartNodeNames);
  if (!fixed || !moving) {
    return false;
  }
  const bool parentsMatch =
      std::all_of(fixed->begin(), fixed->end(),
                  [&](const auto* part) { return hasParent(*part, root->path); }) &&
      std::all_of(moving->begin(), moving->end(),
                  [&](const auto* part) { return hasParent(*part, pivot->path); });
  if (!parentsMatch) {
    return false;
  }
  const PathSet fixedPaths = pathsOf(*fixed);
  const PathSet movingPaths = pathsOf(*moving);
  if (fixedPaths.size() != fixed->size() || movingPaths.size() != moving->size()) {
    return false;
  }
  if (std::any_of(fixedPaths.begin(), fixedPaths.end(),
                  [&](const ModelNodePath& path) { return movingPaths.count(path) != 0; })) {
    return false;
  }
  if (const auto& pivotPartName = descriptor.pivotPartNodeName) {
    const bool listed = std::any_of(
        descriptor.movingPartNodeNames.begin(), descriptor.movingPartNodeNames.end(),
        [&](const std::string& name) { return text::canonicallyEqual(name, *pivotPartName); });
    const ModelPartDescriptor* pivotPart = index.unique(*pivotPartName);
    if (!listed || pivotPart == nullptr || !hasParent(*pivotPart, pivot->path)) {
      return false;
    }
  }
  PathSet expectedRootChildren = fixedPaths;
  expectedRootChildren.insert(pivot->path);
  if (childPaths(*root) != expectedRootChildren || childPaths(*pivot) != movingPaths) {
    return false;
  }
  PathSet geometryPaths = pathsOf(index.partsWithGeometry());
  PathSet expectedGeometry = fixedPaths;
  expectedGeometry.insert(movingPaths.begin(), movingPaths.end());
  return geometryPaths == expectedGeometry;
}

}  // namespace orvanel
