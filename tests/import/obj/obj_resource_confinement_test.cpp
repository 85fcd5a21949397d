/*
 * Tests how resource paths named by material libraries are normalized, resolved and opened.
 * normalizedRelativePath refuses unsafe spellings and rewrites the rest into one form;
 * canonicalRoots turns folders into the canonical roots and bases that resolveResource takes;
 * resolveResource finds a path under the bases, confined to the roots, and refuses symbolic links
 * and ambiguity. The fixture's tree is rebuilt for each test, and the last fixture test swaps a
 * folder for a link after resolution. It checks that openResource, apply and parseMaterialLibrary
 * still refuse that link.
 */
#include <gtest/gtest.h>

#include <string>

#include "import/obj/obj_material_library.h"
#include "import/obj/obj_material_library_error.h"
#include "import/obj/obj_material_library_reader.h"
#include "import/obj/obj_resource_confinement.h"
#include "platform/fs/file_error.h"
#include "platform/image/png_codec.h"
#include "platform/scene/geometry.h"
#include "platform/scene/scene.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import::obj {
namespace {

namespace stdfs = std::filesystem;
using Kind = ObjMaterialLibraryError::Kind;
using testing::TemporaryTestDirectory;

TEST(ObjResourceConfinementTest, UnsafePathsAreRefusedBeforeAnyFileIsTouched) {
  // Each spelling must throw unsafeResourcePath carrying the raw text. The embedded NUL is built
  // with an explicit length of 7, since a plain literal would end at the \0.
  const std::string unsafe[] = {"",
                                "   ",
                                "/abs/tex.png",
                                "~/tex.png",
                                "\\abs\\tex.png",
                                "C:\\textures\\tex.png",
                                "\\\\host\\share\\tex.png",
                                std::string("a\0b.png", 7),
                                "file:tex.png",
                                "//host/tex.png",
                                "tex.png?x",
                                "tex.png#x",
                                "a%zz.png",
                                ".",
                                "./",
                                "%2Fabs.png",
                                "a%00.png",
                                "~tex.png",
                                "ab:tex.png"};
  for (const std::string& path : unsafe) {
    SCOPED_TRACE(path);
    try {
      // The result is discarded; reaching ADD_FAILURE means nothing was thrown.
      normalizedRelativePath(path);
      ADD_FAILURE() << "accepted";
    } catch (const ObjMaterialLibraryError& error) {
      EXPECT_EQ(error, ObjMaterialLibraryError(Kind::unsafeResourcePath, path));
    }
  }
  // Outer blanks are trimmed, "./" segments and the trailing slash dropped, and %20 decoded: "
  // textures/./a%20b.png/ " gives "textures/a b.png".
  EXPECT_EQ(normalizedRelativePath("  textures/./a%20b.png/ "), "textures/a b.png");
  // ".." is kept as written here; whether it leaves the allowed roots is decided by
  // resolveResource.
  EXPECT_EQ(normalizedRelativePath("textures/../wood.png"), "textures/../wood.png");
  // Folders separated as on Windows.
  EXPECT_EQ(normalizedRelativePath(".\\textures\\a.png"), "textures/a.png");
  // %5C decodes to a backslash, which is then read as a separator like a literal one.
  EXPECT_EQ(normalizedRelativePath("textures%5Ca.png"), "textures/a.png");
  // Decoded, "~" and ":" are ordinary characters of file names.
  EXPECT_EQ(normalizedRelativePath("%7Etex.png"), "~tex.png");
  // The decoded "~/tex.png" is accepted although the same text written plainly is refused above.
  EXPECT_EQ(normalizedRelativePath("%7E/tex.png"), "~/tex.png");
  EXPECT_EQ(normalizedRelativePath("ab%3Atex.png"), "ab:tex.png");
  EXPECT_EQ(normalizedRelativePath("c%3A/tex.png"), "c:/tex.png");
}

// Files inside model, one outside it, the same name in two asset folders, a folder named like an
// image, and two links inside model: one to a folder within model, one to the outside file.
class ObjResourceConfinementTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.writeFile("model/wood.png");
    dir.writeFile("model/textures/grain.png");
    dir.writeFile("model/sub/inner.png");
    dir.writeFile("outside.png");
    dir.writeFile("assets1/dup.png");
    dir.writeFile("assets2/dup.png");
    dir.makeFolder("model/folder.png");
    stdfs::create_symlink(dir.path() / "model/textures", dir.path() / "model/linked");
    stdfs::create_symlink(dir.path() / "outside.png", dir.path() / "model/escape.png");
    // model holds the canonical root of the model folder, used as both bases and roots in most
    // cases.
    model = canonicalRoots({dir.path() / "model"});
  }
  stdfs::path canonical(const std::string& relative) const {
    return stdfs::canonical(dir.path() / relative);
  }

  TemporaryTestDirectory dir;
  std::vector<stdfs::path> model;
};

TEST_F(ObjResourceConfinementTreeTest, ResolutionTable) {
  // Four folders are given and one does not exist, so a size of 3 shows missing folders are
  // dropped.
  const auto roots12 = canonicalRoots({dir.path() / "model", dir.path() / "assets1",
                                       dir.path() / "assets2", dir.path() / "missing"});
  ASSERT_EQ(roots12.size(), 3u);
  // The bases start one folder below the model root, so "../" can climb back into it.
  const auto withSub = canonicalRoots({dir.path() / "model/sub", dir.path() / "model"});

  struct Case {
    const char* name;
    std::string path;
    std::vector<stdfs::path> bases;
    std::vector<stdfs::path> roots;
    // When neither found nor failure is set, the resolution must return nullopt without throwing.
    std::optional<std::string> found;  // relative to the test folder
    std::optional<Kind> failure;
  };
  // "missing" and "a folder" give nullopt rather than an error. "no bases" has roots but nothing
  // to search from, and counts as an escape.
  const Case cases[] = {
      {"plain", "wood.png", model, model, "model/wood.png", {}},
      {"dot-dot inside", "textures/../wood.png", model, model, "model/wood.png", {}},
      {"Windows separators",
       ".\\textures\\grain.png",
       model,
       model,
       "model/textures/grain.png",
       {}},
      {"escapes", "../outside.png", model, model, {}, Kind::resourceEscapesAllowedRoots},
      {"escapes with Windows separators",
       "..\\outside.png",
       model,
       model,
       {},
       Kind::resourceEscapesAllowedRoots},
      {"escapes through a deeper base", "../wood.png", withSub, withSub, "model/wood.png", {}},
      {"linked folder inside the root",
       "linked/grain.png",
       model,
       model,
       {},
       Kind::symbolicLinkNotAllowed},
      {"linked file", "escape.png", model, model, {}, Kind::symbolicLinkNotAllowed},
      {"ambiguous", "dup.png", roots12, roots12, {}, Kind::ambiguousResourcePath},
      {"missing", "gone.png", model, model, {}, {}},
      {"a folder", "folder.png", model, model, {}, {}},
      {"no bases", "wood.png", {}, model, {}, Kind::resourceEscapesAllowedRoots},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // Success yields the canonical path, compared against stdfs::canonical of the expected file.
      const auto found = resolveResource(c.path, c.bases, c.roots);
      EXPECT_FALSE(c.failure.has_value());
      if (c.found) {
        EXPECT_EQ(found, canonical(*c.found));
      } else {
        EXPECT_EQ(found, std::nullopt);
      }
    } catch (const ObjMaterialLibraryError& error) {
      ASSERT_TRUE(c.failure.has_value()) << error.description();
      // The error must match both the kind and the path exactly as given.
      EXPECT_EQ(error, ObjMaterialLibraryError(*c.failure, c.path));
    }
  }
}

TEST_F(ObjResourceConfinementTreeTest, SameFileFromTwoBasesCountsOnce) {
  // The MTL file's folder and the model's folder both reach model/wood.png.
  const auto bases = canonicalRoots({dir.path() / "model", dir.path() / "model"});
  // Two spellings of the same folder collapse to one root.
  EXPECT_EQ(bases.size(), 1u);
  const auto roots = canonicalRoots({dir.path() / "model/sub", dir.path() / "model"});
  // From model/sub, "../wood.png" is model/wood.png; from model it would leave the roots. The
  // single result is returned, not an ambiguity.
  EXPECT_EQ(resolveResource("../wood.png", roots, roots), canonical("model/wood.png"));
}

TEST_F(ObjResourceConfinementTreeTest, LinkPutInPlaceAfterResolutionIsNeverFollowed) {
  const std::vector<std::uint8_t> png = image::encodePng(image::RgbaImage(2, 2));
  dir.writeFile("model/tex/red.png", std::string(png.begin(), png.end()));
  dir.writeFile("elsewhere/red.png", std::string(png.begin(), png.end()));
  dir.writeFile("model/tex/lib.mtl", "newmtl Inside\n");
  dir.writeFile("elsewhere/lib.mtl", "newmtl Outside\n");
  // Builds a one-triangle scene whose material "M" points at texturePath, confines apply to model,
  // and reports whether decoded pixels were attached.
  const auto decodedTexture = [&](const stdfs::path& texturePath) {
    auto material = sg::Material::make();
    material->name = "M";
    auto scene = sg::Scene::make();
    auto geometry = sg::Geometry::make(
        {sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3, {0, 0, 0, 1, 0, 0, 0, 1, 0})},
        {sg::GeometryElement::make(sg::PrimitiveType::triangles, {0, 1, 2})});
    geometry->setMaterials({material});
    scene->rootNode()->addChild(sg::Node::make(geometry));
    Prepared prepared;
    prepared.allowedRoots = model;
    prepared.materials["M"].diffusePath = texturePath;
    orvanel::import::TextureCache images;
    apply(prepared, *scene, images);
    return material->diffuse.image() != nullptr && material->diffuse.image()->image != nullptr &&
           material->diffuse.image()->image->pixels() != nullptr;
  };
  // Both paths are resolved while model/tex is still a real folder.
  const auto texture = resolveResource("tex/red.png", model, model);
  const auto library = resolveResource("tex/lib.mtl", model, model);
  ASSERT_TRUE(texture && library);
  EXPECT_TRUE(decodedTexture(*texture));
  std::map<std::string, MaterialDefinition> materials;
  parseMaterialLibrary(*library, model, materials);
  EXPECT_EQ(materials.count("Inside"), 1u);

  // The folder on the way becomes a link to a folder outside with files of the same names.
  stdfs::rename(dir.path() / "model/tex", dir.path() / "model/tex-moved");
  stdfs::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "model/tex");
  // Opening through the swapped-in link throws FileError instead of reaching elsewhere/red.png.
  EXPECT_THROW(detail::openResource(*texture, model), fs::FileError);
  // apply attaches no image from the file behind the link.
  EXPECT_FALSE(decodedTexture(*texture));
  // Cleared so that the emptiness check proves the failed parse added no material.
  materials.clear();
  EXPECT_THROW(parseMaterialLibrary(*library, model, materials), fs::FileError);
  EXPECT_TRUE(materials.empty());
}

TEST(ObjResourceConfinementStagingTest, StagedFolderAndItsSourceCountAsOneRoot) {
  TemporaryTestDirectory dir;
  // The import staged /data/shared as <import root>/shared; the load searches both.
  dir.writeFile("run/model.obj");
  dir.writeFile("run/shared/wood.png");
  dir.writeFile("data/shared/wood.png");
  // run/shared and data/shared both hold wood.png, yet resolution returns the copy under run
  // rather than calling it ambiguous.
  const auto roots =
      canonicalRoots({dir.path() / "run", dir.path() / "run/shared", dir.path() / "data/shared"});
  EXPECT_EQ(resolveResource("wood.png", roots, roots),
            stdfs::canonical(dir.path() / "run/shared/wood.png"));
  // Two unrelated folders holding the file stay ambiguous.
  dir.writeFile("data/other/wood.png");
  // data/other replaces data/shared, so two unrelated folders hold wood.png and resolution throws.
  const auto unrelated =
      canonicalRoots({dir.path() / "run", dir.path() / "run/shared", dir.path() / "data/other"});
  EXPECT_THROW(resolveResource("wood.png", unrelated, unrelated), ObjMaterialLibraryError);
}

}  // namespace
}  // namespace orvanel::import::obj
