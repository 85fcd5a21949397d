#include "import/usd/usd_load_error.h"

namespace orvanel::import::usd {
namespace {

// The problem may end with its own full stop; the sentence ends with exactly one.
std::string describe(const std::string& fileName, const std::string& problem) {
  std::string text = "The USD file " + fileName + " could not be loaded";
  const std::size_t end = problem.find_last_not_of(". \t\r\n");
  if (end != std::string::npos) {
    text += ": " + problem.substr(0, end + 1);
  }
  return text + ".";
}

}  // namespace

UsdLoadError::UsdLoadError(const std::string& fileName, const std::string& problem)
    : Error(describe(fileName, problem)), fileName_(fileName), problem_(problem) {}

}  // namespace orvanel::import::usd
