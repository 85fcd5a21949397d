#pragma once

#include <filesystem>
#include <map>
#include <optional>

namespace orvanel::fs {

/// Where each file staged into an import root was copied from: the staged path (relative to the
/// import root) and the absolute, lexically normal path of its source. A copy that replaces a
/// staged file replaces its entry, so a staged path always names the source of the bytes it holds
/// now, and a source whose copy was overwritten by another file has no staged copy any more.
class StagingRecord {
 public:
  StagingRecord() = default;
  explicit StagingRecord(std::filesystem::path importRoot);

  /// The folder the staged paths are relative to.
  const std::filesystem::path& importRoot() const { return importRoot_; }

  /// Notes that the file at `staged` now holds a copy of `source` (made absolute and normal).
  void noteCopy(const std::filesystem::path& staged, const std::filesystem::path& source);

  /// Forgets `staged` and every staged path below it: the tree there is about to be replaced.
  void forget(const std::filesystem::path& staged);

  /// The source of the file staged at `staged`, or nothing when no file was staged there.
  std::optional<std::filesystem::path> sourceOf(const std::filesystem::path& staged) const;

  /// A staged path that holds a copy of `source` now (the first one staged when there are
  /// several), or nothing when none does.
  std::optional<std::filesystem::path> stagedCopyOf(const std::filesystem::path& source) const;

  /// True when a copy of `source` was staged at some time, even if a later copy replaced it.
  bool wasStaged(const std::filesystem::path& source) const;

  /// `path` made absolute (against the working folder) and lexically normal: the form in which
  /// sources are recorded and looked up.
  static std::filesystem::path sourceForm(const std::filesystem::path& path);

 private:
  std::filesystem::path importRoot_;
  std::map<std::filesystem::path, std::filesystem::path> sources_;  // staged → source
  // source → every path it was staged at, in staging order; entries whose staged file was later
  // replaced are told apart through `sources_`.
  std::multimap<std::filesystem::path, std::filesystem::path> copies_;
};

}  // namespace orvanel::fs
