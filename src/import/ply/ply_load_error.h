#pragma once

#include <string>

#include "platform/error/error.h"

namespace orvanel::loaders {

/// A PLY file could not be read; the description says why in one sentence.
class PlyLoadError : public Error {
 public:
  using Error::Error;
};

}  // namespace orvanel::loaders
