#pragma once

#include <filesystem>
#include <string>

#include "platform/error/error.h"

namespace orvanel::fs {

/// The one error of the file helpers. `kind()` tells callers which of the refusals happened so
/// they can print their own message; `description()` is a plain sentence naming the path and,
/// for system failures, the system's own text.
class FileError : public Error {
 public:
  enum class Kind {
    missing,         ///< nothing exists at the path
    notRegularFile,  ///< a directory, FIFO, device or socket where a regular file is needed
    symbolicLink,    ///< the path names a symbolic link, which is never followed
    tooLarge,        ///< the file holds more bytes than the caller's limit
    ioFailure,       ///< the system refused an operation; `errorCode()` holds its errno
  };

  FileError(Kind kind, std::filesystem::path path, std::string description, int errorCode = 0)
      : Error(std::move(description)), kind_(kind), path_(std::move(path)), errorCode_(errorCode) {}

  /// A refusal of `kind` for `path` with the standard sentence.
  static FileError refusal(Kind kind, const std::filesystem::path& path);
  /// A system failure: "Could not <action> <path>: <system text>."
  static FileError systemFailure(std::string_view action, const std::filesystem::path& path,
                                 int errorCode);
  /// The error of an open that failed with `errorCode` without following links: missing for
  /// ENOENT, symbolicLink for ELOOP, else the system failure of "open".
  static FileError openFailure(int errorCode, const std::filesystem::path& path);

  Kind kind() const noexcept { return kind_; }
  const std::filesystem::path& path() const noexcept { return path_; }
  /// The errno of a system failure, else 0.
  int errorCode() const noexcept { return errorCode_; }

 private:
  Kind kind_;
  std::filesystem::path path_;
  int errorCode_;
};

}  // namespace orvanel::fs
