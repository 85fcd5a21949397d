#pragma once

#include <string_view>

#include "platform/error/error.h"

namespace orvanel {

/// Why a producer's articulation report was refused. The description is the fixed English
/// sentence of each kind.
class RigidArticulationReportError : public Error {
 public:
  enum class Kind {
    invalidPayload,
    unsupportedSchema,
    unsuccessfulStatus,
    invalidModelSHA256,
    invalidAssignment,
    duplicateName,
    unsupportedAxis,
    invalidHierarchy,
    armaturePresent,
    verificationFailed,
  };

  explicit RigidArticulationReportError(Kind kind);
  Kind kind() const noexcept { return kind_; }

  /// The sentence of `kind`.
  static std::string_view descriptionOf(Kind kind);

 private:
  Kind kind_;
};

}  // namespace orvanel
