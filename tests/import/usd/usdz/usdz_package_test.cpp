/*
 * Tests UsdzPackage::read on packages built in memory by writeUsdzPackage. It covers how stored
 * entries are listed, aligned and looked up, how the root layer is found, and how a package stored
 * inside another opens through nested. The damage cases patch single fields of a one-file package
 * at offsets of the standard zip layout and expect a UsdLoadError whose description names the
 * package and the problem. The overlap test rewrites the local header offset of a second record so
 * that two records share bytes.
 */
#include "import/usd/usdz/usdz_package.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "import/usd/usd_load_error.h"
#include "support/usdz_package_writer.h"

namespace orvanel::import::usd {
namespace {

using ::testing::HasSubstr;
using testing::writeUsdzPackage;

// read takes the package bytes as a shared pointer to a constant string.
std::shared_ptr<const std::string> shared(std::string bytes) {
  return std::make_shared<const std::string>(std::move(bytes));
}

// Writes value little-endian into the four bytes starting at at; 0xFFFFFFFF sets all four to 0xFF.
void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

TEST(UsdzPackageTest, ListsStoredFilesWithSubfoldersAndFindsTheRootLayer) {
  const std::string package = writeUsdzPackage({{"textures/wood.png", "PNGDATA"},
                                                {"scene/root.usda", "#usda 1.0\n"},
                                                {"scene/other.usdc", "PXR-USDC"}});
  UsdzPackage read = UsdzPackage::read(shared(package), "model.usdz");
  ASSERT_EQ(read.entries().size(), 3u);
  for (const UsdzEntry& entry : read.entries()) {
    // Every entry's data starts on a multiple of 64 bytes.
    EXPECT_EQ(entry.offset % 64, 0u) << entry.name;
  }
  // The root layer is scene/root.usda, not the PNG stored before it.
  ASSERT_NE(read.rootLayer(), nullptr);
  EXPECT_EQ(read.rootLayer()->name, "scene/root.usda");
  EXPECT_EQ(read.contents(*read.rootLayer()), "#usda 1.0\n");
  // find tidies "./" and doubled slashes. A path climbing out with "..", an absolute path, or a
  // bare file name without its folder finds nothing.
  ASSERT_NE(read.find("./textures//wood.png"), nullptr);
  EXPECT_EQ(read.contents(*read.find("textures/wood.png")), "PNGDATA");
  EXPECT_EQ(read.find("../textures/wood.png"), nullptr);
  EXPECT_EQ(read.find("/textures/wood.png"), nullptr);
  EXPECT_EQ(read.find("wood.png"), nullptr);
}

// Entry names follow the rules of the paths that ask for them: a backslash written by tools on
// Windows separates folders; a drive, a home folder or a NUL never names an entry.
TEST(UsdzPackageTest, EntryNamesAreReadAsTheAssetPathsThatNameThem) {
  const std::string package = writeUsdzPackage({{"root.usda", "#usda 1.0\n"},
                                                {"textures\\wood.png", "WOOD"},
                                                {"C:/grain.png", "GRAIN"},
                                                {"~/knot.png", "KNOT"}});
  const UsdzPackage read = UsdzPackage::read(shared(package), "model.usdz");
  ASSERT_NE(read.find("textures/wood.png"), nullptr);
  EXPECT_EQ(read.contents(*read.find("textures/wood.png")), "WOOD");
  EXPECT_EQ(read.find("C:/grain.png"), nullptr);
  EXPECT_EQ(read.find("~/knot.png"), nullptr);
  // An 11-byte name with a NUL after root.usda is not matched to root.usda.
  EXPECT_EQ(read.find(std::string("root.usda\0x", 11)), nullptr);
}

TEST(UsdzPackageTest, OpensAPackageNestedInAnother) {
  const std::string inner = writeUsdzPackage({{"inner.usda", "#usda 1.0\n"}});
  const std::string outer =
      writeUsdzPackage({{"root.usda", "#usda 1.0\n"}, {"sub/in.usdz", inner}});
  UsdzPackage package = UsdzPackage::read(shared(outer), "outer.usdz");
  const UsdzEntry* entry = package.find("sub/in.usdz");
  ASSERT_NE(entry, nullptr);
  UsdzPackage nested = package.nested(*entry);
  // The nested package's name is the outer name followed by the entry name in brackets.
  EXPECT_EQ(nested.name(), "outer.usdz[sub/in.usdz]");
  ASSERT_NE(nested.find("inner.usda"), nullptr);
  EXPECT_EQ(nested.contents(*nested.find("inner.usda")), "#usda 1.0\n");
}

TEST(UsdzPackageTest, APackageWithoutLayerFilesHasNoRootLayer) {
  UsdzPackage package = UsdzPackage::read(shared(writeUsdzPackage({{"a.png", "x"}})), "p.usdz");
  EXPECT_EQ(package.rootLayer(), nullptr);
}

// label names the generated test, damage edits a valid package in place, and problem must appear
// in the error description.
struct DamageCase {
  const char* label;
  std::function<void(std::string&)> damage;
  const char* problem;
};

class UsdzPackageDamageTest : public ::testing::TestWithParam<DamageCase> {};

// Lets gtest print a failing parameter by its label instead of its raw bytes.
void PrintTo(const DamageCase& damageCase, std::ostream* out) {
  *out << damageCase.label;
}

// One file "a.usda" (name 6 bytes, data at 64, 10 bytes); central directory at 74.
constexpr std::size_t kDirectory = 74;
// The central record is 46 fixed bytes plus the 6-byte name, so the 22-byte end record starts at
// 74 + 52 = 126.
constexpr std::size_t kEnd = kDirectory + 46 + 6;

TEST_P(UsdzPackageDamageTest, RefusesWithAClearSentence) {
  std::string bytes = writeUsdzPackage({{"a.usda", "#usda 1.0\n"}});
  // Checks that the writer still lays the package out where the damage cases patch it.
  ASSERT_EQ(bytes.size(), kEnd + 22);
  GetParam().damage(bytes);
  try {
    UsdzPackage::read(shared(bytes), "model.usdz");
    FAIL() << "read a damaged package";
  } catch (const UsdLoadError& error) {
    EXPECT_THAT(error.description(), HasSubstr("model.usdz"));
    EXPECT_THAT(error.description(), HasSubstr(GetParam().problem));
  }
}

// In the central record the cases patch +8 flags, +10 compression method, +20 and +24 the two
// sizes, and +42 the local header offset. In the end record they patch +4 disk number, +8 and +10
// entry counts, +12 directory size and +16 directory offset. b[30] is the local header's name and
// b[64] the first data byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsdzPackageDamageTest,
    ::testing::Values(
        DamageCase{"empty", [](std::string& b) { b.clear(); }, "too short"},
        DamageCase{"truncated", [](std::string& b) { b.resize(b.size() - 5); },
                   "not a zip archive"},
        DamageCase{"not_zip", [](std::string& b) { b = std::string(400, 'x'); },
                   "not a zip archive"},
        DamageCase{"compressed", [](std::string& b) { b[kDirectory + 10] = 8; }, "compressed"},
        DamageCase{"encrypted", [](std::string& b) { b[kDirectory + 8] = 1; }, "encrypted"},
        DamageCase{"zip64_directory", [](std::string& b) { put32(b, kEnd + 16, 0xFFFFFFFF); },
                   "zip64"},
        DamageCase{"zip64_entry", [](std::string& b) { put32(b, kDirectory + 24, 0xFFFFFFFF); },
                   "zip64"},
        DamageCase{"multi_disk", [](std::string& b) { b[kEnd + 4] = 1; }, "several disks"},
        DamageCase{"directory_past_end", [](std::string& b) { put32(b, kEnd + 12, 5000); },
                   "outside the file"},
        DamageCase{"too_many_entries", [](std::string& b) { b[kEnd + 8] = b[kEnd + 10] = 2; },
                   "shorter than its entry count"},
        DamageCase{"central_signature", [](std::string& b) { b[kDirectory] = 'X'; },
                   "wrong signature"},
        DamageCase{"local_offset_past_directory",
                   [](std::string& b) { put32(b, kDirectory + 42, 60); }, "local header"},
        DamageCase{"local_signature", [](std::string& b) { b[0] = 'X'; }, "local header"},
        DamageCase{"size_past_directory",
                   [](std::string& b) {
                     // Both sizes become 100, so they agree with each other, but data starting at
                     // 64 would then run past the directory at 74.
                     put32(b, kDirectory + 20, 100);
                     put32(b, kDirectory + 24, 100);
                   },
                   "disagrees"},
        DamageCase{"sizes_differ", [](std::string& b) { put32(b, kDirectory + 20, 9); },
                   "differing"},
        DamageCase{"local_name_differs", [](std::string& b) { b[30] = 'b'; }, "disagrees"},
        DamageCase{"checksum", [](std::string& b) { b[64] = '!'; }, "checksum"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.label; });

// The offset of the central record of the entry `index` (0 for the first): the records follow
// each other from the directory offset that the end record (the last 22 bytes) gives.
std::size_t centralRecord(const std::string& bytes, std::size_t index) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
  const std::size_t end = bytes.size() - 22;
  // Only the low three bytes of the end record's directory offset are read, little-endian; for the
  // one-file package this gives 74.
  std::size_t at = byte(end + 16) | byte(end + 17) << 8 | byte(end + 18) << 16;
  for (std::size_t i = 0; i < index; ++i) {
    // Each record is 46 fixed bytes plus its name, extra and comment lengths, so with a 6-byte
    // name and no extra or comment the next record starts 52 bytes later.
    at += 46 + (byte(at + 28) | byte(at + 29) << 8) + (byte(at + 30) | byte(at + 31) << 8) +
          (byte(at + 32) | byte(at + 33) << 8);
  }
  return at;
}

// Records that share bytes are refused, whatever their checksums say: otherwise every record
// naming the same file has its bytes checked and read again.
TEST(UsdzPackageTest, RefusesRecordsWhoseBytesOverlap) {
  const std::string inner = writeUsdzPackage({{"b.usda", "#usda 1.0\n"}});
  struct Case {
    const char* label;
    std::vector<testing::PackageFile> files;
    // secondLocalHeader is written into the second record's local header offset.
    std::uint32_t secondLocalHeader;
  };
  const Case cases[] = {
      // The second record names the first file's local header again.
      {"same_header", {{"a.usda", "#usda 1.0\n"}, {"a.usda", "#usda 1.0\n"}}, 0},
      // The second record points into the first file's data, at a well-formed header of the
      // package stored there (data at 64, its own header at 64 + 0).
      {"header_inside_data", {{"a.usdz", inner}, {"b.usda", "#usda 1.0\n"}}, 64},
  };
  for (const Case& overlap : cases) {
    SCOPED_TRACE(overlap.label);
    std::string bytes = writeUsdzPackage(overlap.files);
    // The undamaged package must read, so the refusal below comes from the rewritten offset alone.
    EXPECT_NO_THROW(UsdzPackage::read(shared(bytes), "model.usdz"));
    // Field +42 of a central record holds its local header offset.
    put32(bytes, centralRecord(bytes, 1) + 42, overlap.secondLocalHeader);
    try {
      UsdzPackage::read(shared(bytes), "model.usdz");
      FAIL() << "read overlapping records";
    } catch (const UsdLoadError& error) {
      EXPECT_THAT(error.description(), HasSubstr("overlap"));
    }
  }
}

}  // namespace
}  // namespace orvanel::import::usd
