#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs/path_status.h"
#include "platform/fs/unique_fd.h"

namespace orvanel::import::staging::detail {

/// One entry of a folder as seen without following links.
struct DirectoryEntry {
  std::string name;
  fs::PathKind kind = fs::PathKind::other;
  dev_t device = 0;
  ino_t inode = 0;
};

/// Identity of a file-system object, used to recognise the import root while walking.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

/// Opens the folder at `path` for walking; a final symbolic link is refused (ELOOP), earlier
/// components are the caller's (the user named them). Throws fs::FileError: missing when nothing
/// is there, symbolicLink for a link, ioFailure otherwise (ENOTDIR for a file).
fs::UniqueFd openDirectory(const std::filesystem::path& path);

/// Opens the entry `name` of the open folder `parent` as a folder, never following a link.
/// `path` only names it in messages. Throws fs::FileError like openDirectory.
fs::UniqueFd openDirectoryAt(int parent, const std::string& name,
                             const std::filesystem::path& path);

/// The entries of the open folder `directory`, one level deep, without "." and "..", sorted by
/// name bytes so that every walk is repeatable. Hidden entries (names beginning with ".") are left
/// out unless `includeHidden`. Throws fs::FileError (ioFailure) when the folder cannot be read.
std::vector<DirectoryEntry> listDirectory(int directory, const std::filesystem::path& path,
                                          bool includeHidden = false);

/// The identity of the open object `fd`.
FileIdentity identityOf(int fd, const std::filesystem::path& path);

/// No reader takes a resource file larger than this (the largest is a USD layer).
inline constexpr std::uint64_t kLargestResourceFileBytes = std::uint64_t{2} << 30;

/// What became of a file staged as a resource the model may not use: copied, or left out because
/// it has holes (a sparse file, whose copy would take more room than the original), is larger
/// than kLargestResourceFileBytes, or is larger than the free space where it would be copied.
enum class ResourceCopy { copied, sparse, tooLarge, noSpace };

/// Copies the regular file `name` of the open folder `sourceDirectory` into the open folder
/// `destinationDirectory` under `destinationName`, replacing what is there. The source is opened
/// with O_NOFOLLOW|O_NONBLOCK and must be a regular file by fstat; the copy is written from that
/// descriptor into a new file of mode 0600. With `asResource`, a file that is sparse, too large
/// or larger than the destination's free space is not copied, and the answer says which. Throws
/// fs::FileError: symbolicLink, notRegularFile or ioFailure, naming `sourcePath`;
/// RenderCancelledError when the run is cancelled during the copy (the partial copy is removed).
ResourceCopy copyRegularFileAt(int sourceDirectory, const std::string& name,
                               const std::filesystem::path& sourcePath, int destinationDirectory,
                               const std::string& destinationName, bool asResource = false);

/// Opens the folder `name` of the open folder `parent`, creating it with mode 0700 when missing.
/// An existing link or non-folder there is an error. Throws fs::FileError.
fs::UniqueFd openOrCreateDirectoryAt(int parent, const std::string& name,
                                     const std::filesystem::path& path);

}  // namespace orvanel::import::staging::detail
