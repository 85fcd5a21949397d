/*
 * Hands out the root folder first, then pops subfolders off a stack that `descend` fills in
 * reverse, so the first name given is visited next. Each pending subfolder shares its parent's
 * descriptor, which stays open at least until every pending child has been opened from it.
 */
#include "import/detail/folder_walk.h"

#include "import/detail/directory_walk.h"

namespace orvanel::detail {

FolderWalk::FolderWalk(fs::UniqueFd root, std::filesystem::path rootPath)
    : root_(
          Folder{std::make_shared<const fs::UniqueFd>(std::move(root)), std::move(rootPath), {}}) {}

std::optional<FolderWalk::Folder> FolderWalk::next() {
  if (root_) {
    std::optional<Folder> root = std::move(root_);
    root_.reset();
    return root;
  }
  if (pending_.empty()) {
    return std::nullopt;
  }
  Pending item = std::move(pending_.back());
  pending_.pop_back();
  auto fd = std::make_shared<const fs::UniqueFd>(
      openDirectoryAt(item.parent->get(), item.name, item.path));
  return Folder{std::move(fd), std::move(item.path), std::move(item.relative)};
}

void FolderWalk::descend(const Folder& parent, const std::vector<std::string>& names) {
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    pending_.push_back({parent.fd, *it, parent.path / *it, parent.relative / *it});
  }
}

}  // namespace orvanel::detail
