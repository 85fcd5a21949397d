#include "platform/fs/owned_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs/file_error.h"

namespace orvanel::fs {
namespace {

// One open directory of the walk: its stream and its name inside the parent directory.
struct OpenFolder {
  DIR* stream;
  std::string name;
  std::filesystem::path path;
};

DIR* openFolderAt(int parentFd, const char* name) {
  const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
  DIR* stream = ::fdopendir(fd);
  if (stream == nullptr)
    ::close(fd);
  return stream;
}

// Remembers the first failure of the walk; the walk goes on so it removes what it can.
class FirstFailure {
 public:
  void record(std::string_view action, const std::filesystem::path& path, int errorCode) {
    if (!failure_)
      failure_ = FileError::systemFailure(action, path, errorCode);
  }
  void throwIfAny() {
    if (failure_)
      throw *failure_;
  }

 private:
  std::optional<FileError> failure_;
};

}  // namespace

void removeTree(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT)
      return;
    throw FileError::systemFailure("remove", path, errno);
  }
  if (!S_ISDIR(status.st_mode)) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      throw FileError::systemFailure("remove", path, errno);
    }
    return;
  }

  FirstFailure failure;
  std::vector<OpenFolder> stack;
  if (DIR* root = openFolderAt(AT_FDCWD, path.c_str())) {
    stack.push_back({root, {}, path});
  } else {
    throw FileError::systemFailure("open the folder", path, errno);
  }
  while (!stack.empty()) {
    OpenFolder& top = stack.back();
    errno = 0;
    const dirent* entry = ::readdir(top.stream);
    if (entry == nullptr) {
      if (errno != 0)
        failure.record("read the folder", top.path, errno);
      const OpenFolder finished = top;
      stack.pop_back();
      ::closedir(finished.stream);
      const int result = stack.empty() ? ::rmdir(finished.path.c_str())
                                       : ::unlinkat(::dirfd(stack.back().stream),
                                                    finished.name.c_str(), AT_REMOVEDIR);
      if (result != 0 && errno != ENOENT)
        failure.record("remove", finished.path, errno);
      continue;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    const int folderFd = ::dirfd(top.stream);
    if (::unlinkat(folderFd, name.c_str(), 0) == 0 || errno == ENOENT)
      continue;
    // Linux answers EISDIR when the entry is a directory; anything else is a real failure.
    if (errno != EISDIR) {
      failure.record("remove", top.path / name, errno);
      continue;
    }
    if (DIR* child = openFolderAt(folderFd, name.c_str())) {
      stack.push_back({child, name, top.path / name});
    } else {
      failure.record("open the folder", top.path / name, errno);
    }
  }
  failure.throwIfAny();
}

OwnedDirectory OwnedDirectory::createExclusive(const std::filesystem::path& path, mode_t mode) {
  if (::mkdir(path.c_str(), mode) != 0) {
    throw FileError::systemFailure("create the folder", path, errno);
  }
  return OwnedDirectory(path);
}

OwnedDirectory OwnedDirectory::createUnique(const std::filesystem::path& parent,
                                            std::string_view prefix) {
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw FileError::systemFailure("create a folder in", parent, errno);
  }
  return OwnedDirectory(pattern);
}

OwnedDirectory OwnedDirectory::createTemporary(std::string_view prefix) {
  const char* folder = std::getenv("TMPDIR");
  return createUnique(folder != nullptr && *folder != '\0' ? folder : "/tmp", prefix);
}

OwnedDirectory::OwnedDirectory(OwnedDirectory&& other) noexcept : path_(other.release()) {}

OwnedDirectory& OwnedDirectory::operator=(OwnedDirectory&& other) noexcept {
  if (this != &other) {
    try {
      remove();
    } catch (...) {
      // Clean-up is best effort here, as in the destructor.
    }
    path_ = other.release();
  }
  return *this;
}

OwnedDirectory::~OwnedDirectory() {
  try {
    remove();
  } catch (...) {
    // A destructor cannot report; remove() is there for callers that must know.
  }
}

void OwnedDirectory::remove() {
  if (path_.empty())
    return;
  const std::filesystem::path path = release();
  removeTree(path);
}

std::filesystem::path OwnedDirectory::release() noexcept {
  std::filesystem::path path = std::move(path_);
  path_.clear();
  return path;
}

}  // namespace orvanel::fs
