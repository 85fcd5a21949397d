#include "parts/addressable_logical_part.h"

#include <algorithm>

namespace orvanel {

ModelPartSelector AddressableLogicalPart::canonicalSelector() const {
  std::vector<ModelNodeSourceID> ids;
  for (const ModelNodePath::Component& component : descriptor.path.components()) {
    ids.push_back(component.sourceID());
  }
  return ModelPartSelector::path(std::move(ids));
}

std::string AddressableLogicalPart::canonicalPath() const {
  return canonicalSelector().canonicalString();
}

std::vector<std::string> canonicalPaths(const std::vector<AddressableLogicalPart>& parts) {
  std::vector<std::string> paths;
  paths.reserve(parts.size());
  for (const AddressableLogicalPart& part : parts) {
    paths.push_back(part.canonicalPath());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

bool isLowercaseSHA256(const std::string& text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace orvanel
