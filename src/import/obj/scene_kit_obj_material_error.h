#pragma once

#include <string>

#include "platform/error/error.h"

namespace orvanel {

/// The error of the OBJ material normaliser. Its description is the case's message followed
/// directly by the carried text (a path as written, an option token, a whole line or a file
/// name); errors are equal when case and carried text are equal.
class SceneKitOBJMaterialError : public Error {
 public:
  enum class Kind {
    unsafeResourcePath,
    resourceEscapesAllowedRoots,
    symbolicLinkNotAllowed,
    ambiguousResourcePath,
    unsupportedMapOption,
    malformedDirective,
    materialLibraryTooLarge,
    lineTooLong,
    tooManyMaterialLibraries,
  };

  SceneKitOBJMaterialError(Kind kind, std::string carried = {});

  Kind kind() const { return kind_; }
  const std::string& carried() const { return carried_; }
  bool operator==(const SceneKitOBJMaterialError& other) const {
    return kind_ == other.kind_ && carried_ == other.carried_;
  }

 private:
  Kind kind_;
  std::string carried_;
};

}  // namespace orvanel
