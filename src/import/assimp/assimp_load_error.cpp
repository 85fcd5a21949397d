#include "import/assimp/assimp_load_error.h"

namespace orvanel::import::assimp {

namespace {

// Assimp's reasons often end with their own full stop; the description ends with exactly one.
std::string describe(const std::string& fileName, const std::string& reason) {
  std::string text = "The model file " + fileName + " could not be read";
  const std::size_t end = reason.find_last_not_of(". \t\r\n");
  if (end != std::string::npos) {
    text += ": " + reason.substr(0, end + 1);
  }
  return text + ".";
}

}  // namespace

AssimpLoadError::AssimpLoadError(const std::string& fileName, const std::string& reason,
                                 bool holdsNoMeshes)
    : Error(describe(fileName, reason)),
      fileName_(fileName),
      reason_(reason),
      holdsNoMeshes_(holdsNoMeshes) {}

}  // namespace orvanel::import::assimp
