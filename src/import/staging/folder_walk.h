#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs/unique_fd.h"

namespace orvanel::import::staging::detail {

/// A depth-first, pre-order walk over a folder tree that never follows a symbolic link and never
/// recurses: the caller takes each folder with `next()`, lists it through `fd()`, and names the
/// subfolders to visit with `descend()`, in the order they are to be visited. Each subfolder is
/// opened through its parent's descriptor, and, for a copying walk, its copy is made and opened
/// through the parent copy's descriptor, so no path is resolved from the top again. The walk
/// keeps one entry per level of the current path: the open folder, its name, its copy when made
/// and the names of its subfolders still to visit; paths are built only when asked for.
class FolderWalk {
 public:
  /// Starts at the open folder `root` (named `rootPath` in messages and results). Folders more
  /// than `maximumDepth` levels below it are not visited (see `descend`). `destinationRoot`, when
  /// valid, is the open folder that receives the copy of `root`.
  FolderWalk(fs::UniqueFd root, std::filesystem::path rootPath, std::size_t maximumDepth,
             fs::UniqueFd destinationRoot = {});

  /// Moves to the next folder in pre-order: false when the walk is over. Throws fs::FileError
  /// when a subfolder cannot be opened (a link put in its place included); the walk then goes
  /// on with the next folder when called again. Throws RenderCancelledError once the run was
  /// cancelled.
  bool next();

  /// The current folder, open for listing.
  int fd() const { return levels_.back().fd.get(); }
  /// Levels below the walk's root (0 for the root).
  std::size_t depth() const { return levels_.size() - 1; }
  /// The current folder's path (the root path joined with the names below it).
  std::filesystem::path path() const;
  /// The current folder's path relative to the root ("" for the root).
  std::filesystem::path relative() const;

  /// Schedules `names`, subfolders of the current folder, to be visited next, in the given
  /// order. At the depth limit nothing is scheduled and the answer is false when there were
  /// names to leave out.
  bool descend(std::vector<std::string> names);

  /// The copy of the current folder, made with mode 0700 (and the copies of the folders above
  /// it) when missing. Only for a walk made with a destination root. Throws fs::FileError.
  int destination();

 private:
  struct Level {
    fs::UniqueFd fd;
    std::string name;
    fs::UniqueFd destination;
    std::vector<std::string> subfolders;
    std::size_t next = 0;
  };

  std::filesystem::path rootPath_;
  std::size_t maximumDepth_;
  std::vector<Level> levels_;
  bool started_ = false;
};

}  // namespace orvanel::import::staging::detail
