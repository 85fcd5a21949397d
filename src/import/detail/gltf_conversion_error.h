#pragma once

#include <string>

#include "platform/error/error.h"

namespace orvanel::detail {

/// A glTF document whose data cannot be turned into a scene (an accessor outside its buffer, an
/// index past the vertices, a reference to a missing object). The loader reports it inside its
/// own load failure.
class GltfConversionError : public Error {
 public:
  explicit GltfConversionError(std::string description) : Error(std::move(description)) {}
};

}  // namespace orvanel::detail
