#include "import/staging/folder_walk.h"

#include "import/staging/directory_walk.h"
#include "platform/fs/file_error.h"
#include "platform/process/process_cancellation.h"

namespace orvanel::import::staging::detail {

FolderWalk::FolderWalk(fs::UniqueFd root, std::filesystem::path rootPath, std::size_t maximumDepth,
                       fs::UniqueFd destinationRoot)
    : rootPath_(std::move(rootPath)), maximumDepth_(maximumDepth) {
  levels_.push_back(Level{std::move(root), {}, std::move(destinationRoot), {}, 0});
}

bool FolderWalk::next() {
  checkProcessCancellation();
  if (!started_) {
    started_ = true;
    return true;
  }
  while (!levels_.empty()) {
    Level& top = levels_.back();
    if (top.next < top.subfolders.size()) {
      std::string name = std::move(top.subfolders[top.next++]);
      fs::UniqueFd fd = openDirectoryAt(top.fd.get(), name, path() / name);
      levels_.push_back(Level{std::move(fd), std::move(name), {}, {}, 0});
      return true;
    }
    if (levels_.size() == 1) {
      return false;  // the root stays, so fd() and path() keep a meaning
    }
    levels_.pop_back();
  }
  return false;
}

std::filesystem::path FolderWalk::path() const {
  std::filesystem::path result = rootPath_;
  for (std::size_t i = 1; i < levels_.size(); ++i) {
    result /= levels_[i].name;
  }
  return result;
}

std::filesystem::path FolderWalk::relative() const {
  std::filesystem::path result;
  for (std::size_t i = 1; i < levels_.size(); ++i) {
    result /= levels_[i].name;
  }
  return result;
}

bool FolderWalk::descend(std::vector<std::string> names) {
  Level& top = levels_.back();
  top.next = 0;
  if (depth() >= maximumDepth_) {
    top.subfolders.clear();
    return names.empty();
  }
  top.subfolders = std::move(names);
  return true;
}

int FolderWalk::destination() {
  std::size_t made = levels_.size();
  while (made > 0 && !levels_[made - 1].destination.valid()) {
    --made;
  }
  if (made == 0) {
    throw fs::FileError::refusal(fs::FileError::Kind::ioFailure, path());
  }
  for (std::size_t i = made; i < levels_.size(); ++i) {
    levels_[i].destination =
        openOrCreateDirectoryAt(levels_[i - 1].destination.get(), levels_[i].name, path());
  }
  return levels_.back().destination.get();
}

}  // namespace orvanel::import::staging::detail
