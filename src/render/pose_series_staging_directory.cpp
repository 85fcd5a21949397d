/*
 * Manages the hidden folder in which a pose series is assembled, and its one-step move onto the
 * target. create trims the target path, refuses anything already there, makes the parent folders
 * and creates a uniquely named staging folder beside the target. writeFile puts each file into it
 * atomically, and commit renames the folder onto the target without replacing anything.
 */
#include "render/pose_series_staging_directory.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/fs/atomic_file_writer.h"
#include "platform/fs/file_error.h"
#include "platform/fs/path_components.h"
#include "platform/fs/path_status.h"
#include "platform/fs/uuid_text.h"

namespace orvanel {

namespace {

// Staging and the finished series get the usual folder permissions (0777 less the umask).
constexpr mode_t kFolderMode = 0777;

// The early check and a rename refused with EEXIST both report this same error, so callers see one
// kind of error for an occupied target.
fs::FileError fileExistsError(const std::filesystem::path& target) {
  return fs::FileError(
      fs::FileError::Kind::ioFailure, target,
      "The file couldn't be saved because a file with the same name already exists.", EEXIST);
}

}  // namespace

PoseSeriesStagingDirectory PoseSeriesStagingDirectory::create(
    const std::filesystem::path& requested) {
  // "out/series/" names the same target as "out/series".
  std::filesystem::path target = requested;
  // Trailing separators are stripped: "out/series/" has no filename, so "out/series" is taken. A
  // root such as "/" has no relative path, which stops the loop.
  while (!target.has_filename() && target.has_relative_path()) {
    target = target.parent_path();
  }
  if (fs::pathExists(target)) {
    throw fileExistsError(target);
  }
  std::filesystem::path parent = target.parent_path();
  // A bare name such as "series" has an empty parent, so the staging folder goes in the current
  // directory.
  if (parent.empty()) {
    parent = ".";
  }
  std::error_code error;
  std::filesystem::create_directories(parent, error);
  if (error) {
    throw fs::FileError::systemFailure("create the folder", parent, error.value());
  }
  // The leading dot hides the folder and the UUID keeps names apart between runs, giving for
  // example ".series.orvanel-staging-<UUID>".
  const std::string name =
      "." + fs::lastPathComponent(target) + ".orvanel-staging-" + fs::makeUuidText();
  return PoseSeriesStagingDirectory(
      target, fs::OwnedDirectory::createExclusive(parent / name, kFolderMode));
}

void PoseSeriesStagingDirectory::writeFile(std::string_view name, std::string_view bytes) {
  fs::writeFileAtomically(staging_.path() / std::filesystem::path(name), bytes);
}

void PoseSeriesStagingDirectory::commit() {
  // The target is checked again because it may have appeared since create; RENAME_NOREPLACE still
  // catches one that appears between this check and the rename.
  if (fs::pathExists(target_)) {
    throw fileExistsError(target_);
  }
  if (::renameat2(AT_FDCWD, staging_.path().c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) !=
      0) {
    const int code = errno;
    if (code == EEXIST) {
      throw fileExistsError(target_);
    }
    throw fs::FileError::systemFailure("move the pose series to", target_, code);
  }
  // The folder is released only after a successful rename, so its owner does not remove the moved
  // series.
  staging_.release();
}

std::string poseSeriesPageFileName(int number) {
  char name[32];
  // The number is padded to four digits, so page 7 becomes "page-0007.png"; larger numbers widen
  // the field.
  std::snprintf(name, sizeof name, "page-%04d.png", number);
  return name;
}

}  // namespace orvanel
