#include "parts/addressable_logical_part.h"

#include <algorithm>

#include "platform/text/canonical_text.h"

namespace orvanel {

ModelPartSelector AddressableLogicalPart::canonicalSelector() const {
  return pathSelector(descriptor->path);
}

std::string AddressableLogicalPart::canonicalPath() const {
  return canonicalSelector().canonicalString();
}

ModelPartSelector pathSelector(const ModelNodePath& path) {
  std::vector<ModelNodeSourceID> ids;
  ids.reserve(path.size());
  for (const ModelNodePath::Component& component : path.components()) {
    ids.push_back(component.sourceID());
  }
  return ModelPartSelector::path(std::move(ids));
}

std::vector<std::string> canonicalPaths(const std::vector<AddressableLogicalPart>& parts) {
  std::vector<std::string> paths;
  paths.reserve(parts.size());
  for (const AddressableLogicalPart& part : parts) {
    paths.push_back(part.canonicalPath());
  }
  // Text order: by the Unicode scalar values of the canonically composed forms. Canonically
  // equal texts keep their list order.
  std::stable_sort(paths.begin(), paths.end(), text::CanonicalLess{});
  return paths;
}

bool isLowercaseSHA256(const std::string& text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace orvanel
