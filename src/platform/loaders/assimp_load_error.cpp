#include "platform/loaders/assimp_load_error.h"

namespace orvanel::loaders {

AssimpLoadError::AssimpLoadError(const std::string& fileName, const std::string& reason)
    : Error("The model file " + fileName + " could not be read: " + reason + "."),
      fileName_(fileName),
      reason_(reason) {}

}  // namespace orvanel::loaders
