#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "parts/model_part_descriptor.h"
#include "platform/text/canonical_text.h"
#include "types/rigid_articulation_descriptor.h"

namespace orvanel::detail {

/// One pass over a model's whole part tree (the top-level parts each followed by their
/// descendants in pre-order), walked in place without recursion or copies. It counts the parts
/// that carry each name the descriptor uses (text equality) and lists the parts with geometry
/// of their own, in walk order.
class PartNameIndex {
 public:
  PartNameIndex(const std::vector<ModelPartDescriptor>& topLevelParts,
                const RigidArticulationDescriptor& descriptor);

  /// The one part named `name` (a name the descriptor uses), or null when none or several are.
  const ModelPartDescriptor* unique(const std::string& name) const;

  /// The parts whose own `hasGeometry` is true.
  const std::vector<const ModelPartDescriptor*>& partsWithGeometry() const {
    return partsWithGeometry_;
  }

 private:
  struct Group {
    std::size_t count = 0;
    const ModelPartDescriptor* first = nullptr;
  };
  std::unordered_map<std::string, Group, text::CanonicalHash, text::CanonicalEqual> groups_;
  std::vector<const ModelPartDescriptor*> partsWithGeometry_;
};

}  // namespace orvanel::detail
