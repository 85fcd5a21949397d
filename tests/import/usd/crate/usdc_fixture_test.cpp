// Reads every crate layer among the collected USD fixtures (.usdc files, binary .usd files and
// the crate layers inside .usdz packages) and compares it with the listing an independent
// reader made of it: prims with their specifiers, types and parents, mesh point and face
// counts, and the layer's up axis.
#include "import/usd/crate/usdc_layer_reader.h"
#include "import/usd/layer/field_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace orvanel::import::usd {
namespace {

namespace fs = std::filesystem;

// ORVANEL_FIXTURES_DIR is a macro the build must define; the fixtures are read from that folder at
// run time.
const fs::path fixtureRoot = fs::path(ORVANEL_FIXTURES_DIR);

// Returns the whole file as bytes; an unopenable path gives an empty vector.
std::vector<std::uint8_t> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <class T>
T readLe(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  T value{};
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// The first crate entry of a usdz package (stored entries, walked by their local headers).
std::optional<std::vector<std::uint8_t>> firstCrateEntry(const std::vector<std::uint8_t>& zip) {
  std::size_t at = 0;
  // Walks ZIP local file headers (signature 0x04034b50), each of them 30 bytes, and stops at the
  // first position that is not one.
  while (at + 30 <= zip.size() && readLe<std::uint32_t>(zip, at) == 0x04034b50) {
    // The compressed size at +18 is the data length only because the entries are stored
    // uncompressed.
    const auto size = readLe<std::uint32_t>(zip, at + 18);
    const auto nameLength = readLe<std::uint16_t>(zip, at + 26);
    const auto extraLength = readLe<std::uint16_t>(zip, at + 28);
    const std::size_t data = at + 30 + nameLength + extraLength;
    // An entry whose data would run past the package ends the walk instead of reading out of
    // range.
    if (data + size > zip.size())
      break;
    std::vector<std::uint8_t> entry(zip.begin() + static_cast<std::ptrdiff_t>(data),
                                    zip.begin() + static_cast<std::ptrdiff_t>(data + size));
    // Non-crate entries, such as textures or text layers, are skipped.
    if (isUsdcData(entry))
      return entry;
    at = data + size;
  }
  return std::nullopt;
}

// The optional counts are set only when the listing line carries the matching key, so absent
// counts are not checked.
struct ListedPrim {
  std::string specifier;
  std::string typeName;
  std::string path;
  std::optional<std::size_t> faces, faceVertexIndices, points;
};

struct Listing {
  std::string caseFolder;
  std::string fileName;  // relative to the case folder
  std::optional<std::string> upAxis;
  std::vector<ListedPrim> prims;
};

// Finds " key=" and parses the digits after it; key.size() + 2 skips the space and the '=', so "
// points=4" gives 4. std::stoul throws if no number follows.
std::optional<std::size_t> countAfter(const std::string& line, const std::string& key) {
  const auto at = line.find(" " + key + "=");
  if (at == std::string::npos)
    return std::nullopt;
  return std::stoul(line.substr(at + key.size() + 2));
}

// Pulls the model file name, its case folder and the up axis from header lines anywhere in the
// listing, and prims only from the lines under a "## prims" heading.
Listing readListing(const fs::path& path) {
  Listing listing;
  std::ifstream in(path);
  std::string line;
  bool inPrims = false;
  while (std::getline(in, line)) {
    static const std::regex upAxis(R"re(^stage metadata \(root layer\): .*"upAxis":"(\w+)")re");
    std::smatch match;
    if (line.starts_with("# oracle: "))
      listing.fileName = line.substr(10);
    if (line.starts_with("case folder: "))
      listing.caseFolder = line.substr(13);
    if (std::regex_search(line, match, upAxis))
      listing.upAxis = match[1];
    // Any "## " heading switches the prim section on or off; the heading line itself is never
    // parsed as a prim.
    if (line.starts_with("## ")) {
      inPrims = line.starts_with("## prims");
      continue;
    }
    if (inPrims && !line.empty()) {
      std::istringstream words(line);
      ListedPrim prim;
      words >> prim.specifier >> prim.typeName >> prim.path;
      // The listing writes "(typeless)" where the layer holds an empty type name, so the two are
      // aligned here.
      if (prim.typeName == "(typeless)")
        prim.typeName.clear();
      prim.faces = countAfter(line, "faces");
      prim.faceVertexIndices = countAfter(line, "faceVertexIndices");
      prim.points = countAfter(line, "points");
      listing.prims.push_back(prim);
    }
  }
  return listing;
}

// Returns the size of the attribute's default value as std::vector<T>, or nullopt when the path
// does not parse, the spec is missing, or the field is absent or of another type.
template <class T>
std::optional<std::size_t> arraySize(const Layer& layer, const std::string& prim,
                                     const std::string& attribute) {
  const auto path = Path::parse(prim + "." + attribute);
  const Spec* spec = path ? layer.spec(*path) : nullptr;
  const auto* values = spec != nullptr ? spec->fieldAs<std::vector<T>>(fields::kDefault) : nullptr;
  if (values == nullptr)
    return std::nullopt;
  return values->size();
}

struct CrateCase {
  fs::path listing;
  fs::path model;
};

// Listings of crate layers: a .usdc or binary .usd model, or a .usdz with a crate entry.
std::vector<CrateCase> crateCases() {
  std::vector<CrateCase> cases;
  const fs::path listings = fixtureRoot / "usd-listings";
  // A checkout without the fixture folder yields no cases; the count check in the test then fails.
  if (!fs::exists(listings))
    return cases;
  for (const auto& entry : fs::recursive_directory_iterator(listings)) {
    // Listings whose path contains "layer-as-usda" are skipped, as are files that are not .txt.
    if (entry.path().extension() != ".txt" ||
        entry.path().string().find("layer-as-usda") != std::string::npos) {
      continue;
    }
    const Listing listing = readListing(entry.path());
    const fs::path model = fixtureRoot / "usd" / listing.caseFolder / listing.fileName;
    const auto ext = model.extension();
    if (ext == ".usdc" || ext == ".usdz" ||
        (ext == ".usd" && fs::exists(model) && isUsdcData(readBytes(model)))) {
      cases.push_back({entry.path(), model});
    }
  }
  return cases;
}

TEST(UsdcFixtureTest, EveryCrateLayerMatchesItsListing) {
  const auto cases = crateCases();
  // The collection holds crate files of versions 0.7.0 and 0.8.0, loose and packaged.
  EXPECT_GE(cases.size(), 10u);
  for (const CrateCase& crateCase : cases) {
    SCOPED_TRACE(crateCase.model.string());
    const Listing listing = readListing(crateCase.listing);
    auto bytes = readBytes(crateCase.model);
    // A package must contain a crate entry, and only that entry is read in its place.
    if (crateCase.model.extension() == ".usdz") {
      auto entry = firstCrateEntry(bytes);
      ASSERT_TRUE(entry.has_value());
      bytes = std::move(*entry);
    }
    // readUsdcLayer throws on a damaged file, and the uncaught exception fails the test.
    const Layer layer = readUsdcLayer(bytes, crateCase.model.filename().string());

    if (listing.upAxis) {
      EXPECT_EQ(layer.upAxis(), *listing.upAxis);
    }
    std::set<std::string> listed;
    for (const ListedPrim& prim : listing.prims) {
      SCOPED_TRACE(prim.path);
      listed.insert(prim.path);
      const auto path = Path::parse(prim.path);
      ASSERT_TRUE(path.has_value());
      const Spec* spec = layer.spec(*path);
      ASSERT_NE(spec, nullptr);
      EXPECT_EQ(spec->type, SpecType::Prim);
      EXPECT_EQ(spec->typeName(), prim.typeName);
      // The specifier's integer value indexes this table, which maps it to the listing's word.
      const std::string specifier[] = {"def", "over", "class"};
      EXPECT_EQ(specifier[static_cast<int>(spec->specifier())], prim.specifier);
      // The parent must exist and list the prim's name among its prim children, which checks the
      // child lists as well as the spec.
      const Spec* parent = layer.spec(path->parent());
      ASSERT_NE(parent, nullptr);
      const auto siblings = parent->tokenList(fields::kPrimChildren);
      EXPECT_NE(std::find(siblings.begin(), siblings.end(), std::string(path->name())),
                siblings.end());
      if (prim.faces) {
        EXPECT_EQ(arraySize<std::int32_t>(layer, prim.path, "faceVertexCounts"), prim.faces);
      }
      if (prim.faceVertexIndices) {
        EXPECT_EQ(arraySize<std::int32_t>(layer, prim.path, "faceVertexIndices"),
                  prim.faceVertexIndices);
      }
      if (prim.points) {
        EXPECT_EQ(arraySize<Vec3f>(layer, prim.path, "points"), prim.points);
      }
    }
    // No prim beyond the listed ones (prims inside variants are not listed).
    for (const auto& [path, spec] : layer.specs()) {
      if (spec.type == SpecType::Prim && !path.containsVariantSelection()) {
        EXPECT_TRUE(listed.contains(path.text())) << path.text();
      }
    }
  }
}

}  // namespace
}  // namespace orvanel::import::usd
