#pragma once

#include "platform/error/error.h"

#include <string>

namespace orvanel::import::fbx::detail {

/// A file the FBX reader cannot turn into a scene: unreadable, truncated, inconsistent or of an
/// unsupported kind. The description says what is wrong and where.
class LoadError : public orvanel::Error {
 public:
  explicit LoadError(std::string description) : orvanel::Error(std::move(description)) {}
};

}  // namespace orvanel::import::fbx::detail
