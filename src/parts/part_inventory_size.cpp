#include "parts/part_inventory_size.h"

#include <unordered_map>

namespace orvanel {

namespace {

// The written length of each path's selector text without its quotes: "path:", the source
// identifiers, and "\/" between two of them. A path's length extends its parent's, so each
// length is worked out once from the nearest ancestor already known.
class PathTextLengths {
 public:
  std::uint64_t of(const ModelNodePath& path) {
    std::vector<ModelNodePath> unknown;
    std::uint64_t length = 0;
    for (ModelNodePath at = path; !at.isRoot(); at = at.parent()) {
      if (const auto found = lengths_.find(at); found != lengths_.end()) {
        length = found->second;
        break;
      }
      unknown.push_back(at);
    }
    for (auto at = unknown.rbegin(); at != unknown.rend(); ++at) {
      const std::uint64_t id = at->last().sourceID().rawValue().size();
      length = length == 0 ? kPrefix + id : length + kSeparator + id;
      lengths_.emplace(*at, length);
    }
    return length;
  }

 private:
  static constexpr std::uint64_t kPrefix = 5;     // "path:"
  static constexpr std::uint64_t kSeparator = 2;  // "\/"
  std::unordered_map<ModelNodePath, std::uint64_t> lengths_;
};

constexpr std::uint64_t kQuotes = 2;

}  // namespace

std::uint64_t partInventoryTextBytes(const std::vector<AddressableLogicalPart>& parts,
                                     const std::optional<std::string>& blockReason) {
  PathTextLengths lengths;
  const std::uint64_t reasonBytes = blockReason ? blockReason->size() + kQuotes : 0;
  std::uint64_t total = 0;
  for (const AddressableLogicalPart& part : parts) {
    const ModelPartDescriptor& descriptor = *part.descriptor;
    total += kQuotes + lengths.of(descriptor.path);
    if (descriptor.path.size() > 1) {
      total += kQuotes + lengths.of(descriptor.path.parent());
    }
    total += kQuotes + descriptor.name.size() + reasonBytes;
  }
  return total;
}

}  // namespace orvanel
