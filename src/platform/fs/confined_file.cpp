#include "platform/fs/confined_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/fs/file_error.h"

namespace orvanel::fs {

std::optional<std::filesystem::path> pathInsideRoot(const std::filesystem::path& root,
                                                    const std::filesystem::path& path) {
  std::filesystem::path normalRoot = root.lexically_normal();
  std::filesystem::path full = (path.is_absolute() ? path : normalRoot / path).lexically_normal();
  std::filesystem::path relative = full.lexically_relative(normalRoot);
  if (relative.empty() || relative == ".") {
    return std::nullopt;
  }
  for (const auto& component : relative) {
    if (component == "..") {
      return std::nullopt;
    }
  }
  return relative;
}

bool pathContainsSymbolicLink(const std::filesystem::path& root,
                              const std::filesystem::path& relative) {
  std::filesystem::path reached = root;
  for (const auto& piece : relative) {
    if (piece.empty() || piece == "." || piece == "/") {
      continue;
    }
    reached /= piece;
    struct stat status {};
    if (::lstat(reached.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
      return true;
    }
  }
  return false;
}

ConfinedFile openConfinedRegularFileOrThrow(const std::filesystem::path& root,
                                            const std::filesystem::path& relative) {
  // Only a relative path is taken from the root, and only as far as it stays below it.
  const std::optional<std::filesystem::path> inside =
      relative.is_absolute() || relative.native().find('\0') != std::string::npos
          ? std::nullopt
          : pathInsideRoot(root, relative);
  if (!inside) {
    throw FileError::refusal(FileError::Kind::ioFailure, root / relative);
  }
  std::vector<std::string> components;
  for (const auto& component : *inside) {
    if (!component.empty()) {
      components.push_back(component.string());
    }
  }
  // The root itself is the program's own folder; links above it are the system's business.
  UniqueFd directory(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.valid()) {
    throw FileError::openFailure(errno, root);
  }
  std::filesystem::path reached = root;
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    reached /= components[i];
    directory = UniqueFd(::openat(directory.get(), components[i].c_str(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!directory.valid()) {
      throw FileError::openFailure(errno, reached);
    }
  }
  reached /= components.back();
  UniqueFd file(::openat(directory.get(), components.back().c_str(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) {
    throw FileError::openFailure(errno, reached);
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    throw FileError::refusal(FileError::Kind::notRegularFile, reached);
  }
  return ConfinedFile(std::move(file), static_cast<std::uint64_t>(info.st_size));
}

std::optional<ConfinedFile> openConfinedRegularFile(const std::filesystem::path& root,
                                                    const std::filesystem::path& relative) {
  try {
    return openConfinedRegularFileOrThrow(root, relative);
  } catch (const FileError&) {
    return std::nullopt;
  }
}

}  // namespace orvanel::fs
