#include "platform/fs/file_error.h"

#include <cerrno>
#include <cstring>

namespace orvanel::fs {

FileError FileError::refusal(Kind kind, const std::filesystem::path& path) {
  const std::string name = path.string();
  switch (kind) {
    case Kind::missing:
      return FileError(kind, path, "The file " + name + " does not exist.");
    case Kind::notRegularFile:
      return FileError(kind, path, name + " is not a regular file.");
    case Kind::symbolicLink:
      return FileError(kind, path, name + " is a symbolic link, which is not followed.");
    case Kind::tooLarge:
      return FileError(kind, path, "The file " + name + " is too large.");
    case Kind::ioFailure:
      break;
  }
  return FileError(Kind::ioFailure, path, "Could not use " + name + ".");
}

FileError FileError::systemFailure(std::string_view action, const std::filesystem::path& path,
                                   int errorCode) {
  std::string description = "Could not " + std::string(action);
  if (!path.empty())
    description += " " + path.string();
  description += ": ";
  description += std::strerror(errorCode);
  description += ".";
  return FileError(Kind::ioFailure, path, std::move(description), errorCode);
}

FileError FileError::openFailure(int errorCode, const std::filesystem::path& path) {
  if (errorCode == ENOENT) {
    return refusal(Kind::missing, path);
  }
  if (errorCode == ELOOP) {
    return refusal(Kind::symbolicLink, path);
  }
  return systemFailure("open", path, errorCode);
}

}  // namespace orvanel::fs
