#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/error/error.h"
#include "types/model_format.h"

namespace orvanel {

/// Why parts cannot be listed or posed.
class ExplicitPoseRuntimeError : public Error {
 public:
  enum class Kind {
    unsupportedFormat,
    partNotFound,
    ambiguousName,
    ambiguousSourceID,
    authoredHierarchyUnavailable,
    unsafeLocalTransform,
    duplicateResolvedNode,
    invalidPoseIndex,
    missingModel,
    multipleModels,
    invalidModelSHA256,
    modelHasAnimationOrDeformation,
    inventoryTooLarge,
  };

  static ExplicitPoseRuntimeError unsupportedFormat(ModelFormat format);
  static ExplicitPoseRuntimeError partNotFound(const std::string& selector);
  static ExplicitPoseRuntimeError ambiguousName(const std::string& name,
                                                const std::vector<std::string>& paths);
  static ExplicitPoseRuntimeError ambiguousSourceID(const std::string& id,
                                                    const std::vector<std::string>& paths);
  static ExplicitPoseRuntimeError authoredHierarchyUnavailable(const std::string& path);
  static ExplicitPoseRuntimeError unsafeLocalTransform(const std::string& path);
  static ExplicitPoseRuntimeError duplicateResolvedNode(const std::string& poseID,
                                                        const std::string& path);
  static ExplicitPoseRuntimeError invalidPoseIndex(std::int64_t index);
  static ExplicitPoseRuntimeError missingModel();
  static ExplicitPoseRuntimeError multipleModels();
  static ExplicitPoseRuntimeError invalidModelSHA256();
  static ExplicitPoseRuntimeError modelHasAnimationOrDeformation();
  /// The part inventory would pass `maximumBytes` (said in MiB when a whole number of them).
  static ExplicitPoseRuntimeError inventoryTooLarge(std::uint64_t maximumBytes);

  Kind kind() const noexcept { return kind_; }

 private:
  ExplicitPoseRuntimeError(Kind kind, std::string description)
      : Error(std::move(description)), kind_(kind) {}
  Kind kind_;
};

}  // namespace orvanel
