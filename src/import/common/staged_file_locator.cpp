#include "import/common/staged_file_locator.h"

#include <algorithm>
#include <string>

#include "platform/fs/confined_file.h"

namespace orvanel::loaders::detail {
namespace {

// A path that is followed as written: relative, without a URL scheme or drive letter.
bool isPlainRelative(const std::string& text) {
  if (text.empty() || text.front() == '/') {
    return false;
  }
  const std::size_t colon = text.find(':');
  return colon == std::string::npos || colon > text.find('/');
}

}  // namespace

StagedFileLocator::StagedFileLocator(std::filesystem::path root,
                                     std::shared_ptr<const fs::StagingRecord> staging,
                                     const std::vector<std::filesystem::path>& searchFolders)
    : root_(std::move(root)), staging_(std::move(staging)) {
  if (staging_ != nullptr && fs::StagingRecord::sourceForm(staging_->importRoot()) !=
                                 fs::StagingRecord::sourceForm(root_)) {
    staging_ = nullptr;  // the record speaks of another folder
  }
  nameFolders_.emplace_back();
  for (const auto& folder : searchFolders) {
    if (const auto inside = fs::pathInsideRoot(root_, folder);
        inside &&
        std::find(nameFolders_.begin(), nameFolders_.end(), *inside) == nameFolders_.end()) {
      nameFolders_.push_back(*inside);
    }
  }
}

bool StagedFileLocator::isRegularFile(const std::filesystem::path& relative) const {
  return fs::openConfinedRegularFile(root_, relative).has_value();
}

std::optional<std::filesystem::path> StagedFileLocator::locateByFileName(
    std::string_view reference) const {
  std::string text(reference);
  std::replace(text.begin(), text.end(), '\\', '/');
  const std::filesystem::path name = std::filesystem::path(text).filename();
  if (name.empty() || name == "." || name == "..") {
    return std::nullopt;
  }
  for (const auto& folder : nameFolders_) {
    if (isRegularFile(folder / name)) {
      return (folder / name).lexically_normal();
    }
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> StagedFileLocator::namedSource(
    const std::filesystem::path& referrer, const std::string& reference) const {
  if (staging_ == nullptr || !isPlainRelative(reference)) {
    return std::nullopt;
  }
  const std::optional<std::filesystem::path> source = staging_->sourceOf(referrer);
  if (!source) {
    return std::nullopt;
  }
  return (source->parent_path() / reference).lexically_normal();
}

std::optional<std::filesystem::path> StagedFileLocator::locate(
    const std::filesystem::path& referrer, std::string_view reference) const {
  std::string text(reference);
  std::replace(text.begin(), text.end(), '\\', '/');
  if (const std::optional<std::filesystem::path> target = namedSource(referrer, text)) {
    if (const auto staged = staging_->stagedCopyOf(*target)) {
      return staged;
    }
    if (staging_->wasStaged(*target)) {
      return std::nullopt;  // replaced by a later copy: another file stands at its place
    }
  } else if (isPlainRelative(text)) {
    if (const auto inside = fs::pathInsideRoot(root_, referrer.parent_path() / text);
        inside && isRegularFile(*inside)) {
      return inside;
    }
  }
  return locateByFileName(text);
}

bool StagedFileLocator::namesReplacedFile(const std::filesystem::path& referrer,
                                          std::string_view reference) const {
  std::string text(reference);
  std::replace(text.begin(), text.end(), '\\', '/');
  const std::optional<std::filesystem::path> target = namedSource(referrer, text);
  return target && !staging_->stagedCopyOf(*target) && staging_->wasStaged(*target);
}

}  // namespace orvanel::loaders::detail
