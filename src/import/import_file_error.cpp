#include "import/import_file_error.h"

#include <cerrno>
#include <cstring>

namespace orvanel {

ImportFileError::ImportFileError(std::string action, std::filesystem::path path, int errorNumber)
    : Error(action + " " + path.string() + ": " + std::strerror(errorNumber) + "."),
      path_(std::move(path)),
      errorNumber_(errorNumber) {}

ImportFileError::ImportFileError(std::filesystem::path path, std::string reason)
    : Error(path.string() + " " + reason), path_(std::move(path)) {}

bool isMissingFileError(const std::exception& error) {
  const auto* fileError = dynamic_cast<const ImportFileError*>(&error);
  return fileError != nullptr && fileError->errorNumber() == ENOENT;
}

}  // namespace orvanel
