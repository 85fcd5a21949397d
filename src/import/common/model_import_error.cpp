/*
 * Builds each import error case with its fixed kind and sentence through the private constructor.
 * Cases given a path put only its last component into the sentence but keep the whole path in
 * path(); the two given a string put it whole into both the sentence and text(), leaving the path
 * empty.
 */
#include "import/common/model_import_error.h"

#include "platform/fs/path_components.h"
#include "types/model_format.h"

namespace orvanel::import {

// The sentence goes to the Error base; path, text and limit default to empty and 0 for cases that
// carry none.
ModelImportError::ModelImportError(Kind kind, std::string description, std::filesystem::path path,
                                   std::string text, std::int64_t maximumByteCount)
    : Error(std::move(description)),
      kind_(kind),
      path_(std::move(path)),
      text_(std::move(text)),
      maximumByteCount_(maximumByteCount) {}

ModelImportError ModelImportError::unsupportedFile(const std::filesystem::path& file) {
  return {Kind::unsupportedFile,
          "Die Datei " + fs::lastPathComponent(file) + " wird nicht unterstützt.", file};
}

ModelImportError ModelImportError::importFolderUnreadable(const std::filesystem::path& folder) {
  return {Kind::importFolderUnreadable,
          "Der Ordner " + fs::lastPathComponent(folder) + " konnte nicht gelesen werden.", folder};
}

// The sentence is built before `resource` is moved into text_, since a moved-from string is not
// guaranteed to hold the text.
ModelImportError ModelImportError::unsafeResourcePath(std::string resource) {
  std::string description =
      "Die Ressource " + resource + " liegt außerhalb des erlaubten Asset-Ordners.";
  return {Kind::unsafeResourcePath, std::move(description), {}, std::move(resource)};
}

// Unlike the path cases, the whole path appears in the sentence, and it is kept as text, not as
// path.
ModelImportError ModelImportError::symbolicLinkNotAllowed(std::string path) {
  std::string description = "Symbolic links cannot be imported: " + path + ".";
  return {Kind::symbolicLinkNotAllowed, std::move(description), {}, std::move(path)};
}

ModelImportError ModelImportError::invalidGltfManifest(const std::filesystem::path& file) {
  return {
      Kind::invalidGltfManifest,
      "Die glTF-Ressourcen in " + fs::lastPathComponent(file) + " konnten nicht gelesen werden.",
      file};
}

ModelImportError ModelImportError::invalidArticulationReport(const std::filesystem::path& report) {
  return {Kind::invalidArticulationReport,
          "The articulation report " + fs::lastPathComponent(report) +
              " is not a readable regular file.",
          report};
}

// Only this case sets the limit; a limit of 1048576 yields "... exceeds the limit of 1048576
// bytes."
ModelImportError ModelImportError::articulationReportTooLarge(const std::filesystem::path& report,
                                                              std::int64_t maximumByteCount) {
  // Plain digits: the message does not depend on the process locale.
  return {Kind::articulationReportTooLarge,
          "The articulation report " + fs::lastPathComponent(report) + " exceeds the limit of " +
              std::to_string(maximumByteCount) + " bytes.",
          report,
          {},
          maximumByteCount};
}

// The list of formats comes from supportedFileListDescription; no path or text is kept.
ModelImportError ModelImportError::missingModelFile() {
  return {Kind::missingModelFile, "Keine unterstützte 3D-Datei gefunden. Unterstützt: " +
                                      supportedFileListDescription() + "."};
}

ModelImportError ModelImportError::importDirectoryUnavailable() {
  return {Kind::importDirectoryUnavailable, "Der Import-Ordner konnte nicht erstellt werden."};
}

}  // namespace orvanel::import
