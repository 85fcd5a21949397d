/*
 * Lookups on a composed stage: properties by name from a prim's maps, and prims by path through
 * primIndex, with the pseudo-root answered from index 0.
 */
#include "import/usd/stage/stage.h"

namespace orvanel::import::usd {

const StageAttribute* StagePrim::attribute(std::string_view attributeName) const {
  const auto found = attributes.find(attributeName);
  return found != attributes.end() ? &found->second : nullptr;
}

const Value* StagePrim::value(std::string_view attributeName) const {
  const StageAttribute* found = attribute(attributeName);
  // Empty and blocked values count as absent, so callers need to test only for null.
  return found != nullptr && found->value != nullptr && !found->value->isEmpty() &&
                 !found->value->isBlock()
             ? found->value
             : nullptr;
}

const std::vector<Path>* StagePrim::relationship(std::string_view relationshipName) const {
  const auto found = relationships.find(relationshipName);
  return found != relationships.end() ? &found->second : nullptr;
}

const StagePrim* Stage::find(const Path& path) const {
  if (prims.empty()) {
    return nullptr;
  }
  // composePrims enters only children into primIndex, so the pseudo-root "/" is answered from the
  // front of prims.
  if (path.isAbsoluteRoot()) {
    return &prims.front();
  }
  const auto found = primIndex.find(path.text());
  return found != primIndex.end() ? &prims[found->second] : nullptr;
}

}  // namespace orvanel::import::usd
