#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs/unique_fd.h"

namespace orvanel::detail {

/// A depth-first, pre-order walk over a folder tree that never follows a symbolic link and never
/// recurses: the caller takes each folder with `next()`, lists it, and names the subfolders to
/// visit with `descend()`, in the order they are to be visited. Subfolders are opened through
/// their parent's descriptor when they are reached, so at most one descriptor per level of the
/// path being walked is open.
class FolderWalk {
 public:
  struct Folder {
    std::shared_ptr<const fs::UniqueFd> fd;
    std::filesystem::path path;      // full path, for messages and results
    std::filesystem::path relative;  // path below the walk's root ("" for the root)
  };

  /// Starts at the open folder `root`.
  FolderWalk(fs::UniqueFd root, std::filesystem::path rootPath);

  /// The next folder in pre-order, or nothing when the walk is over. Throws fs::FileError when a
  /// subfolder cannot be opened (a link put in its place included).
  std::optional<Folder> next();

  /// Schedules `names`, subfolders of `parent`, to be visited next, in the given order.
  void descend(const Folder& parent, const std::vector<std::string>& names);

 private:
  struct Pending {
    std::shared_ptr<const fs::UniqueFd> parent;
    std::string name;
    std::filesystem::path path;
    std::filesystem::path relative;
  };
  std::optional<Folder> root_;
  std::vector<Pending> pending_;
};

}  // namespace orvanel::detail
