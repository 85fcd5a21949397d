// Reads every collected .usda file and checks the layer against what an independent reader
// listed for it: the prim tree (specifier, type, path) and the layer metadata.
#include "import/usd/layer/field_names.h"
#include "import/usd/usda/usda_parse_error.h"
#include "import/usd/usda/usda_reader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace orvanel::import::usd {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(ORVANEL_FIXTURES_DIR);

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<fs::path> usdaFiles() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(kFixtures / "usd")) {
    if (entry.is_regular_file() && entry.path().extension() == ".usda") {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

/// The listing written for a fixture: the case folder, then the path below it with "/" → "__".
fs::path listingFor(const fs::path& file) {
  const fs::path relative = fs::relative(file, kFixtures / "usd");
  auto part = relative.begin();
  const fs::path caseFolder = *part++;
  std::string name;
  for (; part != relative.end(); ++part) {
    name += (name.empty() ? "" : "__") + part->string();
  }
  return kFixtures / "usd-listings" / caseFolder / (name + ".txt");
}

bool isMeantToFail(const fs::path& file) {
  return file.filename().string().find("_bad_") != std::string::npos;
}

/// "def Xform /World" lines of the layer's prims, depth first in authored order.
void listPrims(const Layer& layer, const Path& path, std::vector<std::string>& out) {
  const Spec* spec = layer.spec(path);
  ASSERT_NE(spec, nullptr) << path.text();
  if (!path.isAbsoluteRoot()) {
    static constexpr const char* kSpecifiers[] = {"def", "over", "class"};
    const std::string_view type = spec->typeName();
    out.push_back(std::string(kSpecifiers[static_cast<int>(spec->specifier())]) + " " +
                  (type.empty() ? std::string("(typeless)") : std::string(type)) + " " +
                  path.text());
  }
  for (const std::string& child : spec->tokenList(fields::kPrimChildren)) {
    listPrims(layer, path.appendChild(child), out);
  }
}

/// The listing's "## prims (from tinyusdz layer text)" section as the same lines; nothing when
/// the listing has no such section (its reader failed, or it listed a composed stage).
std::optional<std::vector<std::string>> listedPrims(const std::string& listing) {
  std::istringstream in(listing);
  std::string line;
  bool inside = false;
  std::vector<std::string> prims;
  while (std::getline(in, line)) {
    if (line == "## prims (from tinyusdz layer text)") {
      inside = true;
    } else if (inside && line.rfind("##", 0) == 0) {
      return prims;
    } else if (inside && !line.empty()) {
      std::istringstream words(line);
      std::string specifier, type, path;
      words >> specifier >> type >> path;
      prims.push_back(specifier + " " + type + " " + path);
    }
  }
  return inside ? std::optional(prims) : std::nullopt;
}

std::optional<nlohmann::json> listedMetadata(const std::string& listing) {
  constexpr std::string_view kPrefix = "stage metadata (root layer): ";
  const std::size_t at = listing.find(kPrefix);
  if (at == std::string::npos) {
    return std::nullopt;
  }
  const std::size_t end = listing.find('\n', at);
  return nlohmann::json::parse(listing.substr(at + kPrefix.size(), end - at - kPrefix.size()));
}

TEST(UsdaFixtures, EveryCollectedFileReadsOrFailsAsListed) {
  ASSERT_TRUE(fs::is_directory(kFixtures / "usd")) << kFixtures;
  int compared = 0;
  for (const fs::path& file : usdaFiles()) {
    SCOPED_TRACE(file.string());
    const std::string text = readFile(file);
    if (isMeantToFail(file)) {
      EXPECT_THROW(readUsdaLayer(text, file.filename().string()), detail::UsdaParseError);
      continue;
    }
    Layer layer;
    try {
      layer = readUsdaLayer(text, file.filename().string());
    } catch (const detail::UsdaParseError& error) {
      ADD_FAILURE() << error.description();
      continue;
    }
    const fs::path listingPath = listingFor(file);
    if (!fs::exists(listingPath)) {
      continue;
    }
    const std::string listing = readFile(listingPath);
    if (const auto prims = listedPrims(listing)) {
      std::vector<std::string> ours;
      listPrims(layer, Path::absoluteRoot(), ours);
      // The listing orders root prims its own way; authored order is checked by the syntax
      // tests, so compare the prims as sets.
      std::vector<std::string> listed = *prims;
      std::sort(ours.begin(), ours.end());
      std::sort(listed.begin(), listed.end());
      EXPECT_EQ(ours, listed);
      ++compared;
    }
    if (const auto metadata = listedMetadata(listing); metadata && !metadata->empty()) {
      EXPECT_EQ(layer.upAxis(), metadata->value("upAxis", "Y"));
      EXPECT_EQ(layer.defaultPrim(), metadata->value("defaultPrim", ""));
      EXPECT_DOUBLE_EQ(layer.metersPerUnit(), metadata->value("metersPerUnit", 0.01));
      const auto* subLayers =
          layer.pseudoRoot().fieldAs<std::vector<std::string>>(fields::kSubLayers);
      EXPECT_EQ(subLayers != nullptr ? *subLayers : std::vector<std::string>{},
                metadata->value("subLayers", std::vector<std::string>{}));
    }
  }
  EXPECT_GT(compared, 20);
}

}  // namespace
}  // namespace orvanel::import::usd
