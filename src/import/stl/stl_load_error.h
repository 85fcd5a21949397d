#pragma once

#include <string>

#include "platform/error/error.h"

namespace orvanel::import::stl {

/// An STL file could not be read; the description says why in one sentence.
class StlLoadError : public Error {
 public:
  using Error::Error;
};

}  // namespace orvanel::import::stl
