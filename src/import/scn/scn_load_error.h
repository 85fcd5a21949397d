#pragma once

#include <string>

#include "platform/error/error.h"

namespace orvanel::import::scn {

/// A scene archive (.scn) could not be loaded: its description names the file and the problem,
/// for example "The scene archive lane.scn could not be read: it is not a binary property list
/// (bplist00).".
class ScnLoadError : public Error {
 public:
  ScnLoadError(const std::string& fileName, const std::string& problem);

  const std::string& fileName() const { return fileName_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string fileName_;
  std::string problem_;
};

}  // namespace orvanel::import::scn
