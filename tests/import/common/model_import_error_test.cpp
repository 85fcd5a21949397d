/*
 * Checks that each ModelImportError factory yields the sentence that description() returns, and
 * that an error built from a path and a byte limit gives them back unchanged. The sentences are
 * compared whole, so a change to any wording or to how a path is shown breaks the matching case.
 * The two tests share no state and depend on no order of calls.
 */
#include "import/common/model_import_error.h"

#include <gtest/gtest.h>

namespace orvanel::import {
namespace {

// Most sentences show only the last component of the path they were given, so "/in/notes.txt"
// becomes notes.txt and "/in/assets/" becomes assets despite its trailing slash. The symbolic-link
// sentence keeps the whole path, and the unsafe resource path appears exactly as written.
TEST(ModelImportErrorTest, Sentences) {
  struct Case {
    ModelImportError error;
    const char* description;
  };
  const Case cases[] = {
      {ModelImportError::unsupportedFile("/in/notes.txt"),
       "Die Datei notes.txt wird nicht unterstützt."},
      {ModelImportError::importFolderUnreadable("/in/assets/"),
       "Der Ordner assets konnte nicht gelesen werden."},
      {ModelImportError::unsafeResourcePath("../secret.bin"),
       "Die Ressource ../secret.bin liegt außerhalb des erlaubten Asset-Ordners."},
      {ModelImportError::symbolicLinkNotAllowed("/in/assets/link.png"),
       "Symbolic links cannot be imported: /in/assets/link.png."},
      {ModelImportError::invalidGltfManifest("/in/robot.gltf"),
       "Die glTF-Ressourcen in robot.gltf konnten nicht gelesen werden."},
      {ModelImportError::invalidArticulationReport("/in/robot.articulation.json"),
       "The articulation report robot.articulation.json is not a readable regular file."},
      {ModelImportError::articulationReportTooLarge("/in/robot.articulation.json", 4194304),
       "The articulation report robot.articulation.json exceeds the limit of 4194304 bytes."},
      {ModelImportError::missingModelFile(),
       "Keine unterstützte 3D-Datei gefunden. Unterstützt: FBX, OBJ, DAE, SCN, USD, USDA, USDC, "
       "USDZ, GLTF, GLB, STL, PLY."},
      {ModelImportError::importDirectoryUnavailable(),
       "Der Import-Ordner konnte nicht erstellt werden."},
  };
  // Every case is checked even after one fails, so a single run reports each sentence that
  // differs.
  for (const Case& c : cases)
    EXPECT_EQ(c.error.description(), c.description);
}

// The accessors return what the factory was given: the full path rather than the file name the
// sentence shows, the limit as a 64-bit count, and in text() the path of a symbolic-link error.
TEST(ModelImportErrorTest, CarriesItsValues) {
  const auto tooLarge = ModelImportError::articulationReportTooLarge("/in/r.json", 4194304);
  EXPECT_EQ(tooLarge.kind(), ModelImportError::Kind::articulationReportTooLarge);
  EXPECT_EQ(tooLarge.maximumByteCount(), std::int64_t{4194304});
  EXPECT_EQ(tooLarge.path(), "/in/r.json");
  EXPECT_EQ(ModelImportError::symbolicLinkNotAllowed("/a/b").text(), "/a/b");
}

}  // namespace
}  // namespace orvanel::import
