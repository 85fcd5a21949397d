#pragma once

#include <string>

#include "platform/error/error.h"

namespace orvanel::import::scn::detail {

/// What is wrong with a scene archive's bytes, as the end of a sentence ("the trailer points past
/// the end of the file"). The reader stages throw it; the loader turns it into a ScnLoadError that
/// names the file.
class ArchiveProblem : public Error {
 public:
  explicit ArchiveProblem(std::string problem) : Error(std::move(problem)) {}
};

}  // namespace orvanel::import::scn::detail
