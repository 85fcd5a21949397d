#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/fs/owned_directory.h"

namespace orvanel {

/// The hidden folder in which a pose series is assembled beside its target,
/// ".<target name>.orvanel-staging-<UUID>". It becomes the target in one step (`commit`), which
/// never replaces or merges into an item that exists at the target; until then every exit
/// removes it with everything written into it.
class PoseSeriesStagingDirectory {
 public:
  /// Refuses an existing target (anything at its path, a link included), creates the target's
  /// parent folders and then the staging folder. Throws fs::FileError: the file-exists error for
  /// an existing target, a system failure otherwise.
  static PoseSeriesStagingDirectory create(const std::filesystem::path& target);

  const std::filesystem::path& path() const noexcept { return staging_.path(); }
  const std::filesystem::path& target() const noexcept { return target_; }

  /// Writes `bytes` whole as the file `name` inside the staging folder. Throws fs::FileError.
  void writeFile(std::string_view name, std::string_view bytes);

  /// Moves the staging folder to the target with renameat2(RENAME_NOREPLACE). Throws the
  /// file-exists error when an item appeared at the target meanwhile (it is left untouched),
  /// or a system failure; the staging folder is then still removed by the destructor.
  void commit();

 private:
  PoseSeriesStagingDirectory(std::filesystem::path target, fs::OwnedDirectory staging)
      : target_(std::move(target)), staging_(std::move(staging)) {}

  std::filesystem::path target_;
  fs::OwnedDirectory staging_;
};

/// "page-%04d.png" for a page number.
std::string poseSeriesPageFileName(int number);

/// The name of the index document inside a pose series.
inline constexpr std::string_view kPoseSeriesIndexFileName = "contact-sheet.json";

}  // namespace orvanel
