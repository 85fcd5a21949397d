#include "articulation/detail/part_name_index.h"

namespace orvanel::detail {

PartNameIndex::PartNameIndex(const std::vector<ModelPartDescriptor>& topLevelParts,
                             const RigidArticulationDescriptor& descriptor) {
  groups_.try_emplace(descriptor.rootNodeName);
  groups_.try_emplace(descriptor.pivotNodeName);
  for (const std::string& name : descriptor.fixedPartNodeNames)
    groups_.try_emplace(name);
  for (const std::string& name : descriptor.movingPartNodeNames)
    groups_.try_emplace(name);
  if (descriptor.pivotPartNodeName)
    groups_.try_emplace(*descriptor.pivotPartNodeName);
  std::vector<const ModelPartDescriptor*> stack;
  for (auto top = topLevelParts.rbegin(); top != topLevelParts.rend(); ++top) {
    stack.push_back(&*top);
  }
  while (!stack.empty()) {
    const ModelPartDescriptor* part = stack.back();
    stack.pop_back();
    if (part->hasGeometry) {
      partsWithGeometry_.push_back(part);
    }
    if (auto group = groups_.find(part->name); group != groups_.end()) {
      if (group->second.count++ == 0) {
        group->second.first = part;
      }
    }
    for (auto child = part->children.rbegin(); child != part->children.rend(); ++child) {
      stack.push_back(&*child);
    }
  }
}

const ModelPartDescriptor* PartNameIndex::unique(const std::string& name) const {
  const auto group = groups_.find(name);
  return group != groups_.end() && group->second.count == 1 ? group->second.first : nullptr;
}

}  // namespace orvanel::detail
