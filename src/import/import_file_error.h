#pragma once

#include <filesystem>
#include <string>

#include "platform/error/error.h"

namespace orvanel {

/// A file-system operation of the import failed. Carries the operating system's error number
/// (errno) and the path concerned; the description names both, e.g.
/// "Could not open /data/model.glb: No such file or directory."
class ImportFileError : public Error {
 public:
  ImportFileError(std::string action, std::filesystem::path path, int errorNumber);
  /// A failure that is not an operating-system error (for example a FIFO where a regular file is
  /// needed); `errorNumber()` is then 0.
  ImportFileError(std::filesystem::path path, std::string reason);

  int errorNumber() const { return errorNumber_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  int errorNumber_ = 0;
};

/// The running operation was cancelled before it finished.
class OperationCancelledError : public Error {
 public:
  OperationCancelledError() : Error("The operation was cancelled.") {}
};

/// True when the error says that a file or folder does not exist (ENOENT), the one failure that
/// callers treat as "nothing there" rather than as a fault.
bool isMissingFileError(const std::exception& error);

}  // namespace orvanel
