#include "platform/fs/atomic_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/fs/file_error.h"
#include "platform/fs/unique_fd.h"
#include "platform/fs/uuid_text.h"
#include "platform/fs/write_all.h"
#include "platform/process/process_cancellation.h"

namespace orvanel::fs {
namespace {

// Removes the temporary file unless it was renamed into place.
class TemporaryFileGuard {
 public:
  explicit TemporaryFileGuard(std::filesystem::path path) : path_(std::move(path)) {}
  TemporaryFileGuard(const TemporaryFileGuard&) = delete;
  TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;
  ~TemporaryFileGuard() {
    if (!path_.empty())
      ::unlink(path_.c_str());
  }
  void dismiss() { path_.clear(); }

 private:
  std::filesystem::path path_;
};

void syncFolder(const std::filesystem::path& folder) {
  // Makes the rename durable; a failure here leaves the new file in place, so it is not reported.
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid())
    ::fsync(fd.get());
}

}  // namespace

void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
  if (!target.has_filename())
    throw FileError::systemFailure("write", target, EISDIR);
  std::filesystem::path folder = target.parent_path();
  if (folder.empty())
    folder = ".";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error)
    throw FileError::systemFailure("create the folder", folder, error.value());

  // A fixed-length name, so a long target name cannot make it exceed the name limit.
  const std::filesystem::path temporary = folder / (".orvanel-" + makeUuidText() + ".tmp");
  UniqueFd fd(
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd.valid())
    throw FileError::systemFailure("create a temporary file in", folder, errno);
  TemporaryFileGuard guard(temporary);

  writeAll(fd.get(), bytes, target);
  if (::fsync(fd.get()) != 0)
    throw FileError::systemFailure("write", target, errno);
  if (const int closeError = fd.close(); closeError != 0) {
    throw FileError::systemFailure("write", target, closeError);
  }
  // An interrupted run writes nothing: the last moment to stop is before the file appears.
  checkProcessCancellation();
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    throw FileError::systemFailure("replace", target, errno);
  }
  guard.dismiss();
  syncFolder(folder);
}

}  // namespace orvanel::fs
