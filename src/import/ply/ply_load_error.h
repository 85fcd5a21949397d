#pragma once

#include <string>

#include "platform/error/error.h"

namespace orvanel::import::ply {

/// A PLY file could not be read; the description says why in one sentence.
class PlyLoadError : public Error {
 public:
  using Error::Error;
};

}  // namespace orvanel::import::ply
