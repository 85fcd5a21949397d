/*
 * Resolves a path written inside one model file to a regular file below the model's folder. locate
 * first follows the path from the referrer's staged source through the staging record. Failing
 * that, it follows the path from the referrer's folder below the root, and at last falls back to
 * locateByFileName. namedSource is the shared first step; namesReplacedFile repeats it to tell why
 * locate found nothing. Every existence check opens the file through the confined-file helpers
 * relative to root_.
 */
#include "import/common/staged_file_locator.h"

#include <algorithm>
#include <string>

#include "platform/fs/confined_file.h"
#include "platform/fs/relative_resource_path.h"

namespace orvanel::import::detail {

StagedFileLocator::StagedFileLocator(std::filesystem::path root,
                                     std::shared_ptr<const fs::StagingRecord> staging,
                                     const std::vector<std::filesystem::path>& searchFolders,
                                     const fs::RelativePathRules& rules)
    : root_(std::move(root)), staging_(std::move(staging)), rules_(rules) {
  // A record made for a different import root would map referrers to the wrong sources, so it is
  // dropped and the locator works as if nothing were staged.
  if (staging_ != nullptr && fs::StagingRecord::sourceForm(staging_->importRoot()) !=
                                 fs::StagingRecord::sourceForm(root_)) {
    staging_ = nullptr;  // the record speaks of another folder
  }
  // The empty path stands for the root, which is searched first. Search folders outside the root,
  // and duplicates, are skipped; the rest keep their given order.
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
  const std::filesystem::path name = fs::writtenFileName(reference, rules_);
  // Empty, ".", ".." or NUL-containing names would name a folder or cannot name a file, so they
  // never match.
  if (name.empty() || name == "." || name == ".." ||
      name.native().find('\0') != std::string::npos) {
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
    const std::filesystem::path& referrer, const fs::RelativeResourcePath& reference) const {
  if (staging_ == nullptr || !reference.followable()) {
    return std::nullopt;
  }
  const std::optional<std::filesystem::path> source = staging_->sourceOf(referrer);
  if (!source) {
    return std::nullopt;
  }
  return (source->parent_path() / reference.path()).lexically_normal();
}

std::optional<std::filesystem::path> StagedFileLocator::locate(
    const std::filesystem::path& referrer, std::string_view reference) const {
  const fs::RelativeResourcePath parsed = fs::parseRelativeResourcePath(reference, rules_);
  if (const std::optional<std::filesystem::path> target = namedSource(referrer, parsed)) {
    // When the named source was staged, its copy wins, even if a file of that name also stands in
    // a search folder.
    if (const auto staged = staging_->stagedCopyOf(*target)) {
      return staged;
    }
    if (staging_->wasStaged(*target)) {
      return std::nullopt;  // replaced by a later copy: another file stands at its place
    }
  } else if (parsed.followable()) {
    // Without a usable record, the relative path is taken from the referrer's folder, and
    // pathInsideRoot keeps the result below the root.
    if (const auto inside = fs::pathInsideRoot(root_, referrer.parent_path() / parsed.path());
        inside && isRegularFile(*inside)) {
      return inside;
    }
  }
  return locateByFileName(reference);
}

bool StagedFileLocator::namesReplacedFile(const std::filesystem::path& referrer,
                                          std::string_view reference) const {
  const std::optional<std::filesystem::path> target =
      namedSource(referrer, fs::parseRelativeResourcePath(reference, rules_));
  return target && !staging_->stagedCopyOf(*target) && staging_->wasStaged(*target);
}

}  // namespace orvanel::import::detail
