#include "parts/part_runtime_builder.h"

#include <algorithm>
#include <string>
#include <utility>

#include "parts/node_metadata_reading.h"
#include "platform/scene/node.h"

namespace orvanel {
namespace {

constexpr std::size_t kNoPart = static_cast<std::size_t>(-1);

// A part found during the walk; children refer to later entries of the same list, so the
// descriptors can be assembled from the back without recursion.
struct FoundPart {
  ModelPartDescriptor descriptor;  // children filled at assembly
  std::vector<std::size_t> childIndices;
};

// The geometry test: the node's own geometry, or that of any non-part node reached from it
// through non-part nodes only.
bool partHasGeometry(const sg::Node& part) {
  if (part.geometry()) {
    return true;
  }
  std::vector<const sg::Node*> stack;
  for (auto child = part.children().rbegin(); child != part.children().rend(); ++child) {
    stack.push_back(child->get());
  }
  while (!stack.empty()) {
    const sg::Node* node = stack.back();
    stack.pop_back();
    if (isPartNode(*node)) {
      continue;
    }
    if (node->geometry()) {
      return true;
    }
    for (auto child = node->children().rbegin(); child != node->children().rend(); ++child) {
      stack.push_back(child->get());
    }
  }
  return false;
}

std::optional<ModelNodePath> keptIfPresent(const std::optional<ModelNodePath>& path,
                                           const ScenePartRuntime& runtime) {
  if (path && runtime.nodesByPath.count(*path) != 0) {
    return path;
  }
  return std::nullopt;
}

}  // namespace

bool isPartNode(const sg::Node& node) {
  return metadataString(kSourceNodeIDKey, node).has_value() &&
         !metadataBool(kIsSyntheticPrimitiveKey, node);
}

ScenePartRuntime buildScenePartRuntime(const sg::Node& root,
                                       const PartPresentationState& restoredState) {
  ScenePartRuntime runtime;
  std::vector<FoundPart> found;
  std::vector<std::size_t> topLevel;

  struct Frame {
    std::shared_ptr<sg::Node> node;
    ModelNodePath parentPath;
    std::size_t parentPart;  // index into `found`, or kNoPart at the top level
  };
  std::vector<Frame> stack;
  for (auto child = root.children().rbegin(); child != root.children().rend(); ++child) {
    stack.push_back({*child, ModelNodePath::root(), kNoPart});
  }
  while (!stack.empty()) {
    Frame frame = std::move(stack.back());
    stack.pop_back();
    const sg::Node& node = *frame.node;
    ModelNodePath childPath = frame.parentPath;
    std::size_t childParent = frame.parentPart;

    if (isPartNode(node)) {
      std::string sourceID = *metadataString(kSourceNodeIDKey, node);
      std::string name =
          metadataString(kSourceNodeNameKey, node).value_or(node.name().value_or(sourceID));
      ModelNodePath path =
          frame.parentPath.appending(ModelNodePath::Component(ModelNodeSourceID(sourceID), name));
      runtime.nodesByPath[path] = frame.node;
      runtime.pathsByNode[&node] = path;
      if (node.isHidden()) {
        runtime.authoredHiddenPaths.insert(path);
      }
      FoundPart part;
      part.descriptor.sourceID = ModelNodeSourceID(sourceID);
      part.descriptor.path = path;
      part.descriptor.name = name;
      part.descriptor.hasGeometry = partHasGeometry(node);
      part.descriptor.isAuthoredHidden = node.isHidden();
      std::size_t index = found.size();
      found.push_back(std::move(part));
      (frame.parentPart == kNoPart ? topLevel : found[frame.parentPart].childIndices)
          .push_back(index);
      childPath = std::move(path);
      childParent = index;
    } else if (!frame.parentPath.isRoot()) {
      runtime.pathsByNode[&node] = frame.parentPath;
    }
    for (auto child = node.children().rbegin(); child != node.children().rend(); ++child) {
      stack.push_back({*child, childPath, childParent});
    }
  }

  // Children always come after their parent in `found`: assemble from the back.
  for (std::size_t i = found.size(); i-- > 0;) {
    for (std::size_t childIndex : found[i].childIndices) {
      found[i].descriptor.children.push_back(std::move(found[childIndex].descriptor));
    }
  }
  for (std::size_t index : topLevel) {
    runtime.descriptors.push_back(std::move(found[index].descriptor));
  }

  PartPresentationState presentation = restoredState;
  presentation.selectedPartPath = keptIfPresent(restoredState.selectedPartPath, runtime);
  presentation.isolatedPartPath = keptIfPresent(restoredState.isolatedPartPath, runtime);
  presentation.hiddenPartPaths.clear();
  for (const auto& path : restoredState.hiddenPartPaths) {
    if (runtime.nodesByPath.count(path) != 0) {
      presentation.hiddenPartPaths.push_back(path);
    }
  }
  runtime.presentation = std::move(presentation);
  return runtime;
}

std::int64_t discardedPartStateCount(const PartPresentationState& restored,
                                     const PartPresentationState& sanitized) {
  std::int64_t count = static_cast<std::int64_t>(restored.hiddenPartPaths.size()) -
                       static_cast<std::int64_t>(sanitized.hiddenPartPaths.size());
  if (restored.selectedPartPath && sanitized.selectedPartPath != restored.selectedPartPath) {
    count += 1;
  }
  if (restored.isolatedPartPath && sanitized.isolatedPartPath != restored.isolatedPartPath) {
    count += 1;
  }
  return std::max<std::int64_t>(count, 0);
}

void applyPartVisibility(const ScenePartRuntime& runtime) {
  const PartPresentationState& presentation = runtime.presentation;
  for (const auto& [path, node] : runtime.nodesByPath) {
    bool hidden =
        std::any_of(presentation.hiddenPartPaths.begin(), presentation.hiddenPartPaths.end(),
                    [&](const ModelNodePath& h) { return h.isPrefix(path); });
    if (!hidden && presentation.isolatedPartPath) {
      const ModelNodePath& isolated = *presentation.isolatedPartPath;
      hidden = !isolated.isPrefix(path) && !path.isPrefix(isolated);
    }
    if (!hidden && runtime.authoredHiddenPaths.count(path) != 0) {
      hidden = true;
    }
    node->setHidden(hidden);
  }
}

}  // namespace orvanel
