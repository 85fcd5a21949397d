// Damaged and hostile crate files end in a detail::UsdcReadError whose sentence names the file and
// the problem; none crashes, loops or allocates without bound.
#include "import/usd/crate/usdc_layer_reader.h"
#include "import/usd/crate/usdc_read_error.h"
#include "support/usdc_mesh_file.h"
#include "support/usdc_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace orvanel::import::usd {
namespace {

using ::testing::HasSubstr;
using testing::UsdcWriter;
using Bytes = std::vector<std::uint8_t>;

// Reads a T at any byte offset through memcpy, which avoids unaligned access; values come out in
// host byte order and are used on the crate's little-endian fields.
template <class T>
T get(const Bytes& bytes, std::size_t at) {
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// Writes a T at any byte offset, the counterpart of get, for damaging a written file in place.
template <class T>
void set(Bytes& bytes, std::size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

// The offset of a section's table-of-contents record.
std::size_t sectionRecord(const Bytes& file, const char* name) {
  // The bootstrap holds the table-of-contents offset at byte 16; the table starts with an 8-byte
  // count followed by 32-byte records, each opening with a 16-byte name and carrying the section's
  // start at +16.
  const auto toc = get<std::uint64_t>(file, 16);
  const auto count = get<std::uint64_t>(file, toc);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::size_t record = toc + 8 + 32 * i;
    // Names are compared over at most 16 bytes, the width of the record's name field.
    if (std::strncmp(reinterpret_cast<const char*>(file.data() + record), name, 16) == 0) {
      return record;
    }
  }
  // A helper misuse throws logic_error, not UsdcReadError, so it fails the test instead of passing
  // as expected damage.
  throw std::logic_error("no such section");
}

std::size_t sectionStart(const Bytes& file, const char* name) {
  return get<std::uint64_t>(file, sectionRecord(file, name) + 16);
}

// `minor` is the crate minor version the support writer emits; the cases that say "uncompressed"
// use 3, the rest the default 8.
Bytes meshFile(std::uint8_t minor = 8) {
  testing::UsdcMeshContent mesh;
  mesh.points = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  mesh.faceVertexCounts = {3};
  mesh.faceVertexIndices = {0, 1, 2};
  return testing::writeUsdcMeshFile(mesh, minor);
}

// Returns the problem clause of the UsdcReadError and checks that the error names the identifier
// it was given; a successful read returns a fixed text so HasSubstr fails with a readable value.
std::string problemOf(const Bytes& file) {
  try {
    readUsdcLayer(file, "bad.usdc");
  } catch (const detail::UsdcReadError& error) {
    EXPECT_EQ(error.identifier(), "bad.usdc");
    return error.problem();
  }
  return "(read without error)";
}

// A file whose one attribute has the packed value `rep`, with `data` in its data area.
Bytes fileWithValue(const std::function<std::uint64_t(UsdcWriter&)>& makeValue,
                    std::function<void(std::vector<std::int32_t>&, std::vector<std::int32_t>&,
                                       std::vector<std::int32_t>&)>
                        editPathTree = {}) {
  // Builds /P with an attribute /P.a whose default field holds the rep that makeValue returns;
  // makeValue runs before finish, so any data it appends lands in the file and `offset()` can
  // point at it.
  UsdcWriter writer;
  const std::uint32_t prim = writer.childPath(UsdcWriter::rootPath, "P");
  const std::uint32_t attribute = writer.propertyPath(prim, "a");
  writer.addSpec(prim, UsdcWriter::PrimSpec, {});
  writer.addSpec(attribute, UsdcWriter::AttributeSpec, {{"default", makeValue(writer)}});
  // The path-tree edit is handed to the writer before finish so it can change the tree's index,
  // token and jump arrays as they are written.
  writer.editPathTree = std::move(editPathTree);
  return writer.finish();
}

struct DamageCase {
  std::string name;
  std::function<Bytes()> make;
  std::string problem;  // a part of the problem clause
};

std::vector<DamageCase> damageCases() {
  using Type = UsdcWriter::Type;
  std::vector<DamageCase> cases;
  // Returns a factory that writes a fresh mesh file with the given minor version and then applies
  // one damage, so every case starts from an intact file.
  const auto mutated = [](std::function<void(Bytes&)> mutate, std::uint8_t minor = 8) {
    return [mutate, minor] {
      Bytes file = meshFile(minor);
      mutate(file);
      return file;
    };
  };
  cases.push_back({"text file", [] { return Bytes{'#', 'u', 's', 'd', 'a', ' ', '1'}; },
                   "it does not start with the crate signature \"PXR-USDC\""});
  cases.push_back({"empty file", [] { return Bytes{}; }, "does not start with the crate"});
  // Twenty bytes keep the signature and version but cut the 8-byte table-of-contents offset at 16
  // after four bytes.
  cases.push_back({"cut inside the bootstrap", mutated([](Bytes& f) { f.resize(20); }),
                   "data at offset 16 runs past the end of the file"});
  // Byte 9 is the minor version, as the message's 0.99.0 shows; the signature fills bytes 0 to 7.
  cases.push_back({"newer version", mutated([](Bytes& f) { f[9] = 99; }),
                   "its format version 0.99.0 is not one this reader knows (0.0.1 to 0.13.0)"});
  // 1 << 30 is 1073741824, the offset the sentence reports.
  cases.push_back({"table of contents past the end",
                   mutated([](Bytes& f) { set<std::int64_t>(f, 16, 1 << 30); }),
                   "its table of contents offset (1073741824) lies outside the file"});
  cases.push_back({"cut inside the table of contents",
                   mutated([](Bytes& f) { f.resize(f.size() - 10); }),
                   "runs past the end of the table of contents"});
  // Makes the TOKENS record's field at +24 so large that the section cannot fit in the file.
  cases.push_back({"section past the end", mutated([](Bytes& f) {
                     set<std::int64_t>(f, sectionRecord(f, "TOKENS") + 24, 1 << 30);
                   }),
                   "its TOKENS section lies outside the file"});
  // Changes the fifth byte of the name "SPECS", so the table no longer holds a record of that
  // name.
  cases.push_back({"missing section",
                   mutated([](Bytes& f) { f[sectionRecord(f, "SPECS") + 4] = 'X'; }),
                   "its table of contents has no SPECS section"});
  // 2^23 is 8388608; the intact mesh file's path tree has 6 entries.
  cases.push_back({"path count the tree does not back", mutated([](Bytes& f) {
                     set<std::uint64_t>(f, sectionStart(f, "PATHS"), std::uint64_t{1} << 23);
                   }),
                   "its PATHS section declares 8388608 paths but its tree holds 6"});
  // A token count of 2^60 must be refused from the section's own sizes, not attempted.
  cases.push_back({"huge token count", mutated([](Bytes& f) {
                     set<std::uint64_t>(f, sectionStart(f, "TOKENS"), std::uint64_t{1} << 60);
                   }),
                   "tokens in"});
  // Overwrites 12 bytes of the compressed token text, past the 24 bytes that come before it in the
  // TOKENS section.
  cases.push_back({"damaged token text", mutated([](Bytes& f) {
                     const std::size_t start = sectionStart(f, "TOKENS") + 24;
                     std::memset(f.data() + start + 1, 0xFF, 12);
                   }),
                   "compressed block is damaged"});
  // With minor 3 the SPECS section is uncompressed, so the first spec's path index sits right
  // after the 8-byte count and can be set to 999.
  cases.push_back(
      {"spec path out of range (uncompressed specs)",
       mutated([](Bytes& f) { set<std::uint32_t>(f, sectionStart(f, "SPECS") + 8, 999); }, 3),
       "a spec names path 999, which the PATHS section does not define"});
  cases.push_back({"field set without its end (uncompressed field sets)",
                   mutated(
                       [](Bytes& f) {
                         const std::size_t start = sectionStart(f, "FIELDSETS");
                         const auto count = get<std::uint64_t>(f, start);
                         // Overwrites the last 32-bit entry of the uncompressed FIELDSETS list,
                         // the one that ends the final set, with 0, so the reader runs off the
                         // section looking for an end.
                         set<std::uint32_t>(f, start + 8 + 4 * (count - 1), 0);
                       },
                       3),
                   "a field set runs past the end of the FIELDSETS section"});
  // A Double that is neither array, inlined nor compressed is read from its offset, here 2^30, far
  // past the small file.
  cases.push_back({"value offset past the end",
                   [] {
                     return fileWithValue([](UsdcWriter&) {
                       return UsdcWriter::rep(Type::Double, false, false, false, 1 << 30);
                     });
                   },
                   "an offset (1073741824) points past the end of the file"});
  // An array of 2^50 Vec3f elements, with no element data after its count.
  cases.push_back({"huge array count",
                   [] {
                     return fileWithValue([](UsdcWriter& w) {
                       const std::uint64_t at = w.offset();
                       w.appendPod(std::uint64_t{1} << 50);
                       return UsdcWriter::rep(Type::Vec3f, true, false, false, at);
                     });
                   },
                   "a count of 1125899906842624 elements runs past the end of the file"});
  // A compressed int array declaring 2^40 integers, followed by a 4-byte compressed size and four
  // zero bytes.
  cases.push_back({"huge compressed array count",
                   [] {
                     return fileWithValue([](UsdcWriter& w) {
                       const std::uint64_t at = w.offset();
                       w.appendPod(std::uint64_t{1} << 40);
                       w.appendPod(std::uint64_t{4});
                       w.appendPod(std::uint32_t{0});
                       return UsdcWriter::rep(Type::Int, true, false, true, at);
                     });
                   },
                   "a block of 4 compressed bytes claims 1099511627776 integers"});
  // A one-entry dictionary whose key is the string "key" and whose value offset is 2^40.
  cases.push_back({"dictionary entry pointing outside the file",
                   [] {
                     return fileWithValue([](UsdcWriter& w) {
                       const std::uint64_t at = w.offset();
                       w.appendPod(std::uint64_t{1});
                       w.appendPod(w.string("key"));
                       w.appendPod(std::int64_t{1} << 40);
                       return UsdcWriter::rep(Type::Dictionary, false, false, false, at);
                     });
                   },
                   "a nested value's offset points outside the file"});
  // An inlined string value naming index 77 in a file whose string table has no such entry.
  cases.push_back({"unknown string index",
                   [] {
                     return fileWithValue(
                         [](UsdcWriter&) { return UsdcWriter::inlined(Type::String, 77); });
                   },
                   "a value names string 77"});
  // Returns a factory for a file with one inlined Int attribute whose path tree `edit` changes
  // before it is written.
  const auto tree = [](std::function<void(std::vector<std::int32_t>&, std::vector<std::int32_t>&,
                                          std::vector<std::int32_t>&)>
                           edit) {
    return [edit] {
      return fileWithValue(
          [](UsdcWriter&) { return UsdcWriter::inlined(UsdcWriter::Type::Int, 1); }, edit);
    };
  };
  // Tree entries: 0 "/", 1 "/P", 2 "/P.a".
  cases.push_back({"path tree jumps that revisit an entry",
                   tree([](auto&, auto&, auto& jumps) { jumps[0] = 1; }),
                   "the path tree's jumps revisit an entry"});
  // Jumps are followed as positions in the tree, so 1000 in a three-entry tree leads outside it.
  cases.push_back({"path tree jump outside the tree",
                   tree([](auto&, auto&, auto& jumps) { jumps[1] = 1000; }),
                   "a path tree jump leads outside the tree"});
  // The tree has 3 entries, so path index 999 is outside the range the message reports.
  cases.push_back({"path index out of range",
                   tree([](auto& indexes, auto&, auto&) { indexes[2] = 999; }),
                   "a path tree entry names path 999 of 3"});
  // Entry 2 is made to name the same path as entry 1, which must be refused as a duplicate.
  cases.push_back({"path index named twice",
                   tree([](auto& indexes, auto&, auto&) { indexes[2] = indexes[1]; }),
                   "two path tree entries name path 1"});
  // Token 5000 is past the file's token table.
  cases.push_back({"path element token out of range",
                   tree([](auto&, auto& tokens, auto&) { tokens[1] = 5000; }),
                   "a path element names token 5000"});
  // Version 0.3.0 writes the PATHS tree uncompressed, where sibling links are absolute file
  // offsets instead of packed jumps.
  cases.push_back({"sibling offset looping back (uncompressed paths)",
                   [] {
                     // "/" → A (child A/C, sibling B): A's header carries B's file offset
                     // after the count and two 12-byte headers.
                     UsdcWriter writer(0, 3, 0);
                     const std::uint32_t a = writer.childPath(UsdcWriter::rootPath, "A");
                     writer.childPath(a, "C");
                     writer.childPath(UsdcWriter::rootPath, "B");
                     Bytes file = writer.finish();
                     const std::size_t paths = sectionStart(file, "PATHS");
                     // Sets A's sibling offset to paths + 8, the position of the first header, so
                     // the walk comes back to the root's header and meets path 0 a second time.
                     set<std::int64_t>(file, paths + 8 + 12 + 12,
                                       static_cast<std::int64_t>(paths + 8));
                     return file;
                   },
                   "two path tree entries name path 0"});
  return cases;
}

// Each case must end in a UsdcReadError whose problem clause contains the expected text; any other
// exception fails the test.
TEST(UsdcDamagedFileTest, EachDamageEndsInItsSentence) {
  for (const DamageCase& c : damageCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT(problemOf(c.make()), HasSubstr(c.problem));
  }
}

// The description wraps the identifier and the problem clause into one sentence ending with a full
// stop.
TEST(UsdcDamagedFileTest, DescriptionNamesTheFileAndTheProblem) {
  try {
    readUsdcLayer(Bytes{'#', 'u', 's', 'd', 'a'}, "scene.usd");
    FAIL() << "no error";
  } catch (const detail::UsdcReadError& error) {
    EXPECT_EQ(error.description(),
              "The USD crate file \"scene.usd\" cannot be read: it does not start with the crate "
              "signature \"PXR-USDC\".");
  }
}

// Flips every single byte of an intact file, in both the uncompressed (minor 3) and the default
// (minor 8) form; each read must either succeed or throw UsdcReadError, and anything else,
// including a crash or a hang, fails the test.
TEST(UsdcDamagedFileTest, EveryCorruptedByteReadsOrFailsCleanly) {
  for (const std::uint8_t minor : {3, 8}) {
    const Bytes good = meshFile(minor);
    for (std::size_t at = 0; at < good.size(); ++at) {
      Bytes bad = good;
      // XOR with 0xA5 changes the byte in both nibbles while keeping the file length.
      bad[at] ^= 0xA5;
      try {
        readUsdcLayer(bad, "flipped.usdc");
      } catch (const detail::UsdcReadError&) {
      }
    }
  }
}

}  // namespace
}  // namespace orvanel::import::usd
