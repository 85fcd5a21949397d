#pragma once

#include <filesystem>
#include <string_view>

namespace orvanel::testing {

/// A fresh private folder under the system's temporary directory, removed with everything in it
/// when the object is destroyed. Tests build their file trees (and links) inside it.
class TemporaryTestDirectory {
 public:
  TemporaryTestDirectory();
  ~TemporaryTestDirectory();
  TemporaryTestDirectory(const TemporaryTestDirectory&) = delete;
  TemporaryTestDirectory& operator=(const TemporaryTestDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

  /// Writes `contents` to the file at `relative` below the folder, creating missing parent
  /// folders; answers the file's full path.
  std::filesystem::path writeFile(const std::filesystem::path& relative,
                                  std::string_view contents = {}) const;
  /// Creates the folder at `relative` (with parents); answers its full path.
  std::filesystem::path makeFolder(const std::filesystem::path& relative) const;

 private:
  std::filesystem::path path_;
};

}  // namespace orvanel::testing
