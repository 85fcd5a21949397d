#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/error/error.h"

namespace orvanel::import {

/// The error of the import subsystem. Each case has a fixed sentence built from its values: a
/// path contributes only its last component, texts are inserted unchanged. The sentences are
/// the program's own, German and English mixed as they stand.
class ModelImportError : public Error {
 public:
  enum class Kind {
    unsupportedFile,
    importFolderUnreadable,
    unsafeResourcePath,
    symbolicLinkNotAllowed,
    invalidGltfManifest,
    invalidArticulationReport,
    articulationReportTooLarge,
    missingModelFile,
    importDirectoryUnavailable,
  };

  /// "Die Datei <name> wird nicht unterstützt."
  static ModelImportError unsupportedFile(const std::filesystem::path& file);
  /// "Der Ordner <name> konnte nicht gelesen werden."
  static ModelImportError importFolderUnreadable(const std::filesystem::path& folder);
  /// "Die Ressource <text> liegt außerhalb des erlaubten Asset-Ordners."
  static ModelImportError unsafeResourcePath(std::string resource);
  /// "Symbolic links cannot be imported: <full path>."
  static ModelImportError symbolicLinkNotAllowed(std::string path);
  /// "Die glTF-Ressourcen in <name> konnten nicht gelesen werden."
  static ModelImportError invalidGltfManifest(const std::filesystem::path& file);
  /// "The articulation report <name> is not a readable regular file."
  static ModelImportError invalidArticulationReport(const std::filesystem::path& report);
  /// "The articulation report <name> exceeds the limit of <limit> bytes."
  static ModelImportError articulationReportTooLarge(const std::filesystem::path& report,
                                                     std::int64_t maximumByteCount);
  /// "Keine unterstützte 3D-Datei gefunden. Unterstützt: FBX, ..., PLY."
  static ModelImportError missingModelFile();
  /// "Der Import-Ordner konnte nicht erstellt werden."
  static ModelImportError importDirectoryUnavailable();

  Kind kind() const noexcept { return kind_; }
  /// The path of the cases that carry one, else empty.
  const std::filesystem::path& path() const noexcept { return path_; }
  /// The text of unsafeResourcePath and symbolicLinkNotAllowed, else empty.
  const std::string& text() const noexcept { return text_; }
  /// The limit of articulationReportTooLarge, else 0.
  std::int64_t maximumByteCount() const noexcept { return maximumByteCount_; }

 private:
  ModelImportError(Kind kind, std::string description, std::filesystem::path path = {},
                   std::string text = {}, std::int64_t maximumByteCount = 0);

  Kind kind_;
  std::filesystem::path path_;
  std::string text_;
  std::int64_t maximumByteCount_;
};

}  // namespace orvanel::import
