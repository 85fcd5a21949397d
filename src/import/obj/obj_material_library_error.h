#pragma once

#include <string>

#include "platform/error/error.h"

namespace orvanel::import::obj {

/// The error of the OBJ material library reader. Its description is the case's message followed
/// directly by the carried text (a path as written, an option token, a whole line or a file
/// name); errors are equal when case and carried text are equal.
class ObjMaterialLibraryError : public Error {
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

  ObjMaterialLibraryError(Kind kind, std::string carried = {});

  Kind kind() const { return kind_; }
  const std::string& carried() const { return carried_; }
  bool operator==(const ObjMaterialLibraryError& other) const {
    return kind_ == other.kind_ && carried_ == other.carried_;
  }

 private:
  Kind kind_;
  std::string carried_;
};

}  // namespace orvanel::import::obj
