#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/fs/relative_resource_path.h"
#include "platform/fs/staging_record.h"

namespace orvanel::import::detail {

/// Finds the files that files of a model name by path (USD layers, scene archives of reference
/// nodes), only ever below the model's folder, which is the import root when the model was
/// staged. A relative path is taken from where the naming file's staged copy came from (its
/// source in the staging record; without a record each file is its own source): when that file
/// was staged, its copy is the answer; when it was staged but a later copy replaced it, there is
/// no answer (the file that replaced it is not the one named). Any other path (one that
/// fs::parseRelativeResourcePath does not follow, climbing to where nothing was staged from, or
/// naming a file that does not exist) is looked up by its file name alone in the model's folder
/// and then the search folders below it.
class StagedFileLocator {
 public:
  /// `root` is the model's folder; `staging` where the files below it came from (null when they
  /// were not staged); of `searchFolders`, those below `root` are searched by file name, in
  /// order, after `root` itself. `rules` say how the files name others (by default as USD
  /// writes asset paths: file paths, a backslash separating folders, ".." resolved from the
  /// source).
  StagedFileLocator(std::filesystem::path root, std::shared_ptr<const fs::StagingRecord> staging,
                    const std::vector<std::filesystem::path>& searchFolders,
                    const fs::RelativePathRules& rules = {});

  const std::filesystem::path& root() const { return root_; }

  /// The regular file, relative to the root, that `reference` names when written in the file at
  /// `referrer` (relative to the root); nothing when there is none.
  std::optional<std::filesystem::path> locate(const std::filesystem::path& referrer,
                                              std::string_view reference) const;

  /// The regular file, relative to the root, found by the file name of `reference` alone in the
  /// root and the search folders below it; nothing when there is none.
  std::optional<std::filesystem::path> locateByFileName(std::string_view reference) const;

  /// True when `reference`, written in the file at `referrer`, names a file that was staged but
  /// whose staged copy a later copy of another file replaced: `locate` has no answer for it.
  bool namesReplacedFile(const std::filesystem::path& referrer, std::string_view reference) const;

 private:
  // The source of the file `reference` names by a relative path from the source of `referrer`;
  // nothing without a record of the referrer or for a path that is not followed as written.
  std::optional<std::filesystem::path> namedSource(const std::filesystem::path& referrer,
                                                   const fs::RelativeResourcePath& reference) const;
  bool isRegularFile(const std::filesystem::path& relative) const;

  std::filesystem::path root_;
  std::shared_ptr<const fs::StagingRecord> staging_;
  std::vector<std::filesystem::path> nameFolders_;  // relative to the root; "" is the root
  fs::RelativePathRules rules_;
};

}  // namespace orvanel::import::detail
