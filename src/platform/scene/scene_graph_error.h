#pragma once

#include <string>

#include "platform/error/error.h"

namespace orvanel::sg {

/// Raised when geometry data handed to the scene graph is inconsistent (a vector buffer that is
/// not a whole number of vectors, indices that do not make whole primitives or point past the
/// vertices). Loaders catch it and report the model as unreadable; nothing is drawn from bad data.
class SceneGraphError : public Error {
 public:
  explicit SceneGraphError(std::string description) : Error(std::move(description)) {}
};

}  // namespace orvanel::sg
