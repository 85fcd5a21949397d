#include "platform/fs/staging_record.h"

#include <algorithm>
#include <system_error>

namespace orvanel::fs {
namespace {

// Relative, lexically normal, without a final "/".
std::filesystem::path stagedForm(const std::filesystem::path& staged) {
  std::filesystem::path normal = staged.lexically_normal();
  return normal.has_filename() ? normal : normal.parent_path();
}

// True when `path` is `folder` or lies below it, compared component by component.
bool isAtOrBelow(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto folderPiece = folder.begin();
  auto pathPiece = path.begin();
  for (; folderPiece != folder.end(); ++folderPiece, ++pathPiece) {
    if (pathPiece == path.end() || *pathPiece != *folderPiece) {
      return false;
    }
  }
  return true;
}

}  // namespace

StagingRecord::StagingRecord(std::filesystem::path importRoot)
    : importRoot_(std::move(importRoot)) {}

std::filesystem::path StagingRecord::sourceForm(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return (error ? path : absolute).lexically_normal();
}

void StagingRecord::noteCopy(const std::filesystem::path& staged,
                             const std::filesystem::path& source) {
  const std::filesystem::path key = stagedForm(staged);
  const std::filesystem::path origin = sourceForm(source);
  sources_[key] = origin;
  copies_.emplace(origin, key);
}

void StagingRecord::forget(const std::filesystem::path& staged) {
  const std::filesystem::path folder = stagedForm(staged);
  // Paths below a folder sort right after it, component by component.
  auto entry = sources_.lower_bound(folder);
  while (entry != sources_.end() && isAtOrBelow(entry->first, folder)) {
    entry = sources_.erase(entry);
  }
}

std::optional<std::filesystem::path> StagingRecord::sourceOf(
    const std::filesystem::path& staged) const {
  const auto found = sources_.find(stagedForm(staged));
  if (found == sources_.end()) {
    return std::nullopt;
  }
  return found->second;
}

std::optional<std::filesystem::path> StagingRecord::stagedCopyOf(
    const std::filesystem::path& source) const {
  const std::filesystem::path origin = sourceForm(source);
  const auto [first, last] = copies_.equal_range(origin);
  const auto current = std::find_if(first, last, [&](const auto& copy) {
    const auto staged = sources_.find(copy.second);
    return staged != sources_.end() && staged->second == origin;
  });
  if (current == last) {
    return std::nullopt;
  }
  return current->second;
}

bool StagingRecord::wasStaged(const std::filesystem::path& source) const {
  return copies_.contains(sourceForm(source));
}

}  // namespace orvanel::fs
