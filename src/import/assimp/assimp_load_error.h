#pragma once

#include <string>

#include "platform/error/error.h"

namespace orvanel::import::assimp {

/// Assimp could not read a model file: its description names the file and Assimp's reason.
class AssimpLoadError : public Error {
 public:
  AssimpLoadError(const std::string& fileName, const std::string& reason,
                  bool holdsNoMeshes = false);

  const std::string& fileName() const { return fileName_; }
  const std::string& reason() const { return reason_; }
  /// True when Assimp read the file but found no mesh in it (its reason is then the validation
  /// of an empty scene).
  bool holdsNoMeshes() const { return holdsNoMeshes_; }

 private:
  std::string fileName_;
  std::string reason_;
  bool holdsNoMeshes_ = false;
};

}  // namespace orvanel::import::assimp
