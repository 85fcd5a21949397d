/*
 * Builds the description from the file name and the problem, and keeps both for callers.
 */
#include "import/scn/scn_load_error.h"

namespace orvanel::import::scn {

ScnLoadError::ScnLoadError(const std::string& fileName, const std::string& problem)
    : Error("The scene archive " + fileName + " could not be read: " + problem + "."),
      fileName_(fileName),
      problem_(problem) {}

}  // namespace orvanel::import::scn
