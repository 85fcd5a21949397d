/*
 * Tests the reading of OBJ material libraries, from raw bytes up to the prepared result.
 * forEachRawLine splits a file into lines under a per-line byte limit and an optional whole-file
 * limit. tokens splits a line into words, honouring quotes and comments, and
 * materialLibraryReferences collects the mtllib names of an OBJ file. parseMaterialLibrary fills
 * MaterialDefinition maps and, when given one, a SurfaceDefinition map; prepare runs this over
 * every library an OBJ file names. Failures are ObjMaterialLibraryError values whose kind, carried
 * text and description the tests compare.
 */
#include <gtest/gtest.h>

#include <string>

#include "import/obj/mtl_map_directive.h"
#include "import/obj/obj_material_library.h"
#include "import/obj/obj_material_library_error.h"
#include "import/obj/obj_material_library_reader.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import::obj {
namespace {

namespace stdfs = std::filesystem;
using Kind = ObjMaterialLibraryError::Kind;
using testing::TemporaryTestDirectory;

// Runs the action and returns the kind of the ObjMaterialLibraryError it throws; other exceptions
// pass straight through. When nothing is thrown, the test is marked failed, and
// tooManyMaterialLibraries is returned only to give the function a value.
Kind failureKind(const std::function<void()>& action) {
  try {
    action();
  } catch (const ObjMaterialLibraryError& error) {
    return error.kind();
  }
  ADD_FAILURE() << "no ObjMaterialLibraryError";
  return Kind::tooManyMaterialLibraries;
}

// Copies each line handed over into a string. limit is the byte cap for the whole file, and
// nullopt reads without one.
std::vector<std::string> readLines(const stdfs::path& file, std::optional<std::int64_t> limit) {
  std::vector<std::string> lines;
  forEachRawLine(file, limit, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

TEST(ObjMaterialReadingTest, LineReaderSplitsAtLineFeedsAndKeepsCarriageReturns) {
  TemporaryTestDirectory dir;
  // Only line feeds split: a carriage return stays on its line, an empty line between two feeds is
  // kept, a last line without a feed is returned, and a final feed adds no empty line.
  EXPECT_EQ(readLines(dir.writeFile("a.mtl", "a\r\nb\n\nc"), std::nullopt),
            (std::vector<std::string>{"a\r", "b", "", "c"}));
  EXPECT_EQ(readLines(dir.writeFile("b.mtl", "a\n"), std::nullopt),
            (std::vector<std::string>{"a"}));
  EXPECT_TRUE(readLines(dir.writeFile("c.mtl", ""), std::nullopt).empty());
}

TEST(ObjMaterialReadingTest, LineAndSizeLimitBoundaries) {
  TemporaryTestDirectory dir;
  constexpr std::size_t kLine = kMaximumLineByteCount;
  constexpr std::size_t kRead = kReadSize;
  // A line of exactly the limit is always read, whatever its alignment to the reads.
  const std::string longest(kLine, 'x');
  EXPECT_EQ(readLines(dir.writeFile("l1.obj", longest + "\nv"), std::nullopt).size(), 2u);
  // Three bytes in front shift where the longest line ends relative to the reads, and it is still
  // read.
  EXPECT_EQ(readLines(dir.writeFile("l2.obj", "ab\n" + longest), std::nullopt).size(), 2u);
  // Past the limit plus one read less one byte, a line always fails, naming the file.
  const std::string tooLong(kLine + kRead, 'x');
  try {
    readLines(dir.writeFile("l3.obj", tooLong), std::nullopt);
    ADD_FAILURE() << "the line was read";
  } catch (const ObjMaterialLibraryError& error) {
    EXPECT_EQ(error.kind(), Kind::lineTooLong);
    // The description names only the file name, not the temporary folder around it.
    EXPECT_EQ(error.description(), "OBJ/MTL line exceeds the supported size: l3.obj");
  }
  // A total of exactly the limit is read; one byte more fails before the bytes are used.
  const std::int64_t limit = 200'000;
  std::string exact(static_cast<std::size_t>(limit), 'x');
  // A feed at every hundredth byte, the last at index 199999, gives 2000 lines of 99 characters,
  // and the file ends on a feed, so no empty line follows.
  for (std::size_t i = 99; i < exact.size(); i += 100) {
    exact[i] = '\n';
  }
  EXPECT_EQ(readLines(dir.writeFile("exact.mtl", exact), limit).size(), 2000u);
  try {
    readLines(dir.writeFile("over.mtl", exact + "x"), limit);
    ADD_FAILURE() << "the file was read";
  } catch (const ObjMaterialLibraryError& error) {
    EXPECT_EQ(error.kind(), Kind::materialLibraryTooLarge);
    EXPECT_EQ(error.description(), "OBJ material library exceeds the supported size: over.mtl");
  }
}

TEST(ObjMaterialReadingTest, MaterialLibraryLimitIsSixteenMebibytes) {
  TemporaryTestDirectory dir;
  // The text is exactly the maximum size, with a feed every 1024 bytes, giving lines of 1023
  // spaces and no directives. One more space makes the rewritten file too large; the materials map
  // is reused between the two reads.
  std::string text(static_cast<std::size_t>(kMaximumMaterialLibraryByteCount), ' ');
  for (std::size_t i = 1023; i < text.size(); i += 1024) {
    text[i] = '\n';
  }
  std::map<std::string, MaterialDefinition> materials;
  EXPECT_NO_THROW(parseMaterialLibrary(dir.writeFile("m.mtl", text), {dir.path()}, materials));
  EXPECT_EQ(failureKind([&] {
              parseMaterialLibrary(dir.writeFile("m.mtl", text + " "), {dir.path()}, materials);
            }),
            Kind::materialLibraryTooLarge);
}

TEST(ObjMaterialReadingTest, TokenizerTable) {
  struct Case {
    std::string line;
    std::vector<std::string> tokens;
  };
  // Quotes, single or double, join text into one token, including text touching them, and keep
  // spaces, '#' and the other quote kind inside; an empty quoted token is dropped. Outside quotes,
  // '#' ends the line, even before an unclosed quote. Backslashes are plain characters and do not
  // escape a quote. No-break and ideographic spaces separate tokens like tabs, while a combining
  // mark stays with the character before it.
  const Case cases[] = {
      {"mtllib \"my materials.mtl\" other.mtl", {"mtllib", "my materials.mtl", "other.mtl"}},
      {"a\"b c\"d", {"ab cd"}},
      {"  Ka\t1  2\r", {"Ka", "1", "2"}},
      {"map_Kd tex.png # a comment \"unclosed", {"map_Kd", "tex.png"}},
      {"a 'b # c' d", {"a", "b # c", "d"}},
      {"a \"it's\" b", {"a", "it's", "b"}},
      {"\"\"", {}},
      {"x \"\" y", {"x", "y"}},
      {"path\\with\\backslash \\ \"\\\"", {"path\\with\\backslash", "\\", "\\"}},
      {"a\xC2\xA0"
       "b\xE3\x80\x80"
       "c",
       {"a", "b", "c"}},  // no-break space, ideographic space
      {"caf\xC3\xA9 e\xCC\x81", {"caf\xC3\xA9", "e\xCC\x81"}},
      // A quote with a combining mark is one character, and not a quote.
      {"\"\xCC\x81 x", {"\"\xCC\x81", "x"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(tokens(c.line), c.tokens);
  }
  // An opening quote with no match later on the line throws malformedDirective carrying the whole
  // line, also after a closed pair.
  for (const char* unclosed : {"newmtl \"Red", "map_Kd 'a.png", "x \"a\" \"b"}) {
    try {
      tokens(unclosed);
      ADD_FAILURE() << unclosed;
    } catch (const ObjMaterialLibraryError& error) {
      EXPECT_EQ(error, ObjMaterialLibraryError(Kind::malformedDirective, unclosed));
      EXPECT_EQ(error.description(), std::string("OBJ/MTL directive is malformed: ") + unclosed);
    }
  }
}

TEST(ObjMaterialReadingTest, MtllibScan) {
  TemporaryTestDirectory dir;
  const auto refs = [&](const std::string& obj) {
    return materialLibraryReferences(dir.writeFile("m.obj", obj));
  };
  // Names come in order across all mtllib lines, each only once: other.mtl, named twice, appears
  // once.
  EXPECT_EQ(refs("mtllib \"my materials.mtl\" other.mtl\nv 1 2 3\nmtllib other.mtl third.mtl\n"),
            (std::vector<std::string>{"my materials.mtl", "other.mtl", "third.mtl"}));
  // The keyword matches in any case after spaces and tabs, and a CRLF end is handled, but a line
  // led by a form feed is not taken as mtllib.
  EXPECT_EQ(refs("  \tMTLLIB a.mtl\r\n\fmtllib b.mtl\n"), (std::vector<std::string>{"a.mtl"}));
  // An unclosed quote is passed over on a usemtl line yet fails on an mg line. An mtllib line with
  // no name, or only a comment, fails too.
  EXPECT_EQ(refs("usemtl 'unclosed\nmtllibx a.mtl\n"), std::vector<std::string>{});
  EXPECT_EQ(failureKind([&] { refs("mg 'unclosed\n"); }), Kind::malformedDirective);
  EXPECT_EQ(failureKind([&] { refs("mtllib\n"); }), Kind::malformedDirective);
  EXPECT_EQ(failureKind([&] { refs("mtllib # only a comment\n"); }), Kind::malformedDirective);

  std::string many;
  // Each line names a new library and lib0 again, so 128 references hold 64 distinct names, and
  // these pass. A 65th distinct name fails, so the count is of distinct names.
  for (int i = 0; i < 64; ++i) {
    many += "mtllib lib" + std::to_string(i) + ".mtl lib0.mtl\n";
  }
  EXPECT_EQ(refs(many).size(), 64u);
  EXPECT_EQ(failureKind([&] { refs(many + "mtllib lib64.mtl\n"); }),
            Kind::tooManyMaterialLibraries);
  EXPECT_EQ(ObjMaterialLibraryError(Kind::tooManyMaterialLibraries).description(),
            "OBJ references too many material libraries.");
}

TEST(ObjMaterialReadingTest, EmissionTable) {
  TemporaryTestDirectory dir;
  struct Case {
    std::string line;
    std::optional<glm::dvec3> emission;  // nothing: the line fails
  };
  // The Ke line before the first newmtl is ignored, the keyword matches in any case, and a fourth
  // value or a trailing comment is passed over. Signed, exponent and hexadecimal forms parse, with
  // 0x1p-1 read as 0.5. Fewer than three values, a negative, NaN, infinity, an overflowing 1e999,
  // a decimal comma or a word each fail with the line carried.
  const Case cases[] = {
      {"Ke 1 0.5 0 # glow", glm::dvec3(1, 0.5, 0)},
      {"KE 2 1 0 7", glm::dvec3(2, 1, 0)},
      {"Ke -0 +1e0 0x1p-1", glm::dvec3(0, 1, 0.5)},
      {"Ke 1 0.5", std::nullopt},
      {"Ke 1 -0.1 0", std::nullopt},
      {"Ke 1 nan 0", std::nullopt},
      {"Ke inf 0 0", std::nullopt},
      {"Ke 1e999 0 0", std::nullopt},
      {"Ke 1 0,5 0", std::nullopt},
      {"Ke 1 x 0", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto mtl =
        dir.writeFile("m.mtl", "Ke 9 9 9 ignored before newmtl\nnewmtl Glow\n" + c.line);
    std::map<std::string, MaterialDefinition> materials;
    if (c.emission) {
      parseMaterialLibrary(mtl, {dir.path()}, materials);
      EXPECT_EQ(materials.at("Glow").emission, *c.emission);
    } else {
      try {
        parseMaterialLibrary(mtl, {dir.path()}, materials);
        ADD_FAILURE() << "the line was accepted";
      } catch (const ObjMaterialLibraryError& error) {
        EXPECT_EQ(error, ObjMaterialLibraryError(Kind::malformedDirective, c.line));
      }
    }
  }
}

TEST(ObjMaterialReadingTest, MapOptionTable) {
  struct Case {
    std::string line;
    std::string path;  // the texture path, or the carried text of the failure
    std::optional<Kind> failure;
  };
  // Known options are skipped with their numeric values, whatever their case. What is left is the
  // path, its tokens joined by single spaces, so 'wood   grain.png' becomes 'wood grain.png'. An
  // unknown option fails as unsupported and carries only itself; a bad or missing value, or no
  // path, fails as malformed and carries the whole line.
  const Case cases[] = {
      {"map_Kd -s 1 1 1 -o 0.5 0.5 -clamp on -bm 0.3 wood   grain.png", "wood grain.png", {}},
      {"map_Kd -MM 0 1 -blendu off -TYPE sphere a.png", "a.png", {}},
      {"map_Kd -t 1 2 3 4.png", "4.png", {}},
      {"map_Kd -halo 1 a.png", "-halo", Kind::unsupportedMapOption},
      {"map_Kd - a.png", "-", Kind::unsupportedMapOption},
      {"map_Kd -s 1 2", "map_Kd -s 1 2", Kind::malformedDirective},
      {"map_Kd -s x a.png", "map_Kd -s x a.png", Kind::malformedDirective},
      {"map_Kd -mm 1", "map_Kd -mm 1", Kind::malformedDirective},
      {"map_Kd -clamp on", "map_Kd -clamp on", Kind::malformedDirective},
      {"map_Kd", "map_Kd", Kind::malformedDirective},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto lineTokens = tokens(c.line);
    if (!c.failure) {
      EXPECT_EQ(mapResourcePath(lineTokens, c.line), c.path);
      continue;
    }
    try {
      mapResourcePath(lineTokens, c.line);
      ADD_FAILURE() << "accepted";
    } catch (const ObjMaterialLibraryError& error) {
      EXPECT_EQ(error, ObjMaterialLibraryError(*c.failure, c.path));
    }
  }
  using Channel = TextureChannel;
  EXPECT_EQ(textureChannel("map_kd"), Channel::diffuse);
  EXPECT_EQ(textureChannel("map_ke"), Channel::emission);
  // bump, norm and map_bump all give the normal channel, while map_ka and decal give none.
  EXPECT_EQ(textureChannel("bump"), Channel::normal);
  EXPECT_EQ(textureChannel("norm"), Channel::normal);
  EXPECT_EQ(textureChannel("map_bump"), Channel::normal);
  EXPECT_EQ(textureChannel("map_pr"), Channel::roughness);
  EXPECT_EQ(textureChannel("map_pm"), Channel::metalness);
  EXPECT_EQ(textureChannel("map_ka"), std::nullopt);
  EXPECT_EQ(textureChannel("decal"), std::nullopt);
}

TEST(ObjMaterialReadingTest, PrepareReadsDefinitionsAcrossLibraries) {
  TemporaryTestDirectory dir;
  dir.writeFile("model/wood.png");
  dir.writeFile("model/tex/grain.png");
  dir.writeFile("model/n.png");
  // The map_Kd before any newmtl belongs to no material. The tokens of 'Red   Metal' are joined by
  // single spaces, with the CR dropped, giving the name 'Red Metal'.
  dir.writeFile("model/first.mtl",
                "map_Kd wood.png\nnewmtl Wood\nmap_Kd wood.png\nKe 1 1 1\n"
                "newmtl Red   Metal\r\nmap_Pm n.png\r\nmap_Ka missing.png\nnorm n.png\n");
  dir.writeFile("model/second.mtl", "newmtl Wood\nmap_Ke tex/grain.png\nmap_Ks /abs-but-unused\n");
  // gone.mtl does not exist and is skipped without a failure.
  const auto obj = dir.writeFile("model/m.obj", "mtllib first.mtl \"second.mtl\" gone.mtl\n");

  // map_Ks with an absolute path still fails: every map directive is resolved.
  EXPECT_EQ(failureKind([&] { prepare(obj, {}); }), Kind::unsafeResourcePath);

  dir.writeFile("model/second.mtl", "newmtl Wood\nmap_Ke tex/grain.png\n");
  const Prepared prepared = prepare(obj, {});
  ASSERT_EQ(prepared.materials.size(), 2u);
  const auto& wood = prepared.materials.at("Wood");
  EXPECT_EQ(wood.emission, glm::dvec3(0, 0, 0));  // replaced whole by the second library
  EXPECT_FALSE(wood.diffusePath);
  EXPECT_EQ(wood.emissionPath, stdfs::canonical(dir.path() / "model/tex/grain.png"));
  const auto& red = prepared.materials.at("Red Metal");
  // Metalness and normal both resolve to the same canonical file, and map_Ka naming a missing file
  // causes no failure.
  EXPECT_EQ(red.metalnessPath, stdfs::canonical(dir.path() / "model/n.png"));
  EXPECT_EQ(red.normalPath, stdfs::canonical(dir.path() / "model/n.png"));
}

TEST(ObjMaterialReadingTest, SurfaceValuesTable) {
  TemporaryTestDirectory dir;
  dir.writeFile("tex.png");
  const stdfs::path texture = stdfs::canonical(dir.path() / "tex.png");
  using Surface = SurfaceDefinition;
  using Slot = SurfaceSlot;
  // Values as the scene loader keeps them: 32-bit.
  const auto f = [](double value) { return static_cast<double>(static_cast<float>(value)); };
  struct Case {
    std::string line;
    Surface surface;
  };
  // The Kd and map_Ks written before newmtl S never reach S. Kd with one value fills all three
  // channels, and a fourth value is ignored. Tr is stored as one minus its value, computed in
  // float, and illum 7e99 ends up as 1. A map's -clamp value, in any case, becomes the flag beside
  // its path; map_d and bump fill the transparent and normal slots.
  const Case cases[] = {
      {"Kd 0.5", {.diffuse = glm::dvec3(0.5)}},
      {"KD 1 0.1 0.25 9", {.diffuse = glm::dvec3(1, f(0.1), 0.25)}},
      {"Ks 0.3 0.2 0.1", {.specular = glm::dvec3(f(0.3), f(0.2), f(0.1))}},
      {"Ns 20", {.shininess = 20}},
      {"d 0.25", {.opacity = 0.25}},
      {"Tr 0.1", {.opacity = static_cast<double>(1.0f - 0.1f)}},
      {"illum 2", {.illumination = 2}},
      {"illum 7e99", {.illumination = 1}},
      {"map_Ks -clamp ON tex.png", {.textures = {{Slot::specular, {texture, true}}}}},
      {"map_d -clamp off tex.png", {.textures = {{Slot::transparent, {texture, false}}}}},
      {"bump tex.png", {.textures = {{Slot::normal, {texture, false}}}}},
      // Lines the scene loader cannot use are passed over, never a failure.
      {"Kd 1 0.5", {}},
      {"Kd red", {}},
      {"Ns nan", {}},
      {"d", {}},
      {"map_Ka tex.png", {}},
      // A map the material would draw whose file is nowhere is remembered, for a warning.
      {"map_Ks gone.png", {.missingTextures = {{"map_ks", "gone.png"}}}},
      {"map_Ka gone.png", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto mtl = dir.writeFile("m.mtl", "Kd 1 1 1\nmap_Ks tex.png\nnewmtl S\n" + c.line);
    std::map<std::string, MaterialDefinition> materials;
    std::map<std::string, Surface> surfaces;
    // Passing the surfaces map makes the parser fill it alongside the materials, and S must be its
    // only entry.
    parseMaterialLibrary(mtl, {dir.path()}, materials, &surfaces);
    ASSERT_EQ(surfaces.size(), 1u);
    EXPECT_EQ(surfaces.at("S"), c.surface);
  }
}

TEST(ObjMaterialReadingTest, LibraryNamedAfterTheObjFileStandsInForSurfacesOnly) {
  TemporaryTestDirectory dir;
  dir.writeFile("model/m.mtl", "newmtl A\nKd 1 0 0\nKe 1 1 1\n");
  // The named library is missing, so the library sharing the OBJ file's stem is read for surfaces
  // only: materials stay empty even though it holds Ke.
  const auto obj = dir.writeFile("model/m.obj", "mtllib missing.mat\nusemtl A\n");
  Prepared prepared = prepare(obj, {});
  EXPECT_TRUE(prepared.materials.empty());
  ASSERT_EQ(prepared.surfaces.count("A"), 1u);
  EXPECT_EQ(prepared.surfaces.at("A").diffuse, glm::dvec3(1, 0, 0));

  // A stand-in that the normaliser would refuse is passed over as a whole, without failing.
  dir.writeFile("model/m.mtl", "newmtl A\nKd 1 0 0\nmap_Kd /abs.png\n");
  prepared = prepare(obj, {});
  EXPECT_TRUE(prepared.surfaces.empty());

  // A library that is found is read as usual, and no stand-in.
  dir.writeFile("model/found.mtl", "newmtl B\nKd 0 1 0\n");
  dir.writeFile("model/m.obj", "mtllib found.mtl\n");
  // With found.mtl present, m.mtl is not read, so B is the only surface.
  prepared = prepare(obj, {});
  EXPECT_EQ(prepared.materials.size(), 1u);
  EXPECT_EQ(prepared.surfaces.size(), 1u);
  EXPECT_EQ(prepared.surfaces.at("B").diffuse, glm::dvec3(0, 1, 0));
}

}  // namespace
}  // namespace orvanel::import::obj
