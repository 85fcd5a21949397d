// The collected scene archives (tests/fixtures/scn) load and match what an independent
// reader lists for them (tests/fixtures/scn-listings): node hierarchy and names, positions,
// geometry, material counts and diffuse contents, reference nodes and the up axis.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "import/scn/scn_scene_loader.h"
#include "platform/scene/node.h"

namespace orvanel::import::scn {
namespace {

namespace stdfs = std::filesystem;

// The fixture root comes from the build definition ORVANEL_FIXTURES_DIR.
const stdfs::path kFixtures = stdfs::path(ORVANEL_FIXTURES_DIR);

// Holds either an image path or colour components. It stays empty when a material line matches
// neither form, and then nothing is checked for that material.
struct ListedMaterial {
  std::optional<std::string> diffuseImage;
  std::vector<double> diffuseComponents;
};

struct ListedNode {
  // Two spaces of indentation in the listing make one level, so four spaces give depth 2.
  int depth = 0;
  bool isReference = false;
  std::optional<std::string> name;
  std::optional<glm::dvec3> position;
  bool hasGeometry = false;
  std::vector<ListedMaterial> materials;
};

struct Listing {
  std::optional<glm::dvec3> upAxis;
  std::vector<ListedNode> nodes;
};

// Finds key=(a, b, c) with ", " between the numbers. Each number may contain only digits, '-', '.'
// and 'e'.
std::optional<glm::dvec3> tripleAfter(const std::string& line, const std::string& key) {
  const std::regex pattern(key + R"(=\(([-0-9.e]+), ([-0-9.e]+), ([-0-9.e]+)\))");
  std::smatch match;
  if (!std::regex_search(line, match, pattern)) {
    return std::nullopt;
  }
  return glm::dvec3(std::stod(match[1]), std::stod(match[2]), std::stod(match[3]));
}

// The scene's up axis comes from its own line. Each geometry or material line belongs to the node
// listed last before it, and such lines before the first node are ignored.
Listing readListing(const stdfs::path& file) {
  Listing listing;
  std::ifstream in(file);
  std::string line;
  // Group 2 is the node class; group 3 is None or the quoted name, and group 4 is the name without
  // quotes.
  const std::regex nodeLine(R"(^( *)(SCNNode|SCNReferenceNode) (None|'([^']*)'))");
  const std::regex componentsLine(R"(diffuse=rgb .*\(components ([-0-9.e ]+)\))");
  const std::regex whiteLine(R"(diffuse=white ([-0-9.e]+))");
  const std::regex imageLine(R"(diffuse=image path '([^']*)')");
  std::smatch match;
  while (std::getline(in, line)) {
    if (line.rfind("scene upAxis:", 0) == 0) {
      const std::regex up(R"(\(([-0-9.e]+), ([-0-9.e]+), ([-0-9.e]+)\))");
      if (std::regex_search(line, match, up)) {
        listing.upAxis = glm::dvec3(std::stod(match[1]), std::stod(match[2]), std::stod(match[3]));
      }
    } else if (std::regex_search(line, match, nodeLine)) {
      ListedNode node;
      node.depth = static_cast<int>(match[1].length() / 2);
      node.isReference = match[2] == "SCNReferenceNode";
      if (match[3] != "None") {
        node.name = match[4];
      }
      node.position = tripleAfter(line, "position");
      listing.nodes.push_back(node);
    } else if (!listing.nodes.empty() && line.find("geometry: ") != std::string::npos) {
      listing.nodes.back().hasGeometry = true;
    } else if (!listing.nodes.empty() && line.find("material[") != std::string::npos) {
      ListedMaterial material;
      // An image path is tried first, then rgb components, then a white level w, which becomes {w,
      // w, w, 1}.
      if (std::regex_search(line, match, imageLine)) {
        material.diffuseImage = match[1];
      } else if (std::regex_search(line, match, componentsLine)) {
        std::istringstream numbers(match[1].str());
        for (double value; numbers >> value;) {
          material.diffuseComponents.push_back(value);
        }
      } else if (std::regex_search(line, match, whiteLine)) {
        const double white = std::stod(match[1]);
        material.diffuseComponents = {white, white, white, 1.0};
      }
      listing.nodes.back().materials.push_back(material);
    }
  }
  return listing;
}

std::vector<stdfs::path> fixtureFiles() {
  std::vector<stdfs::path> files;
  const stdfs::path folder = kFixtures / "scn";
  if (stdfs::is_directory(folder)) {
    for (const auto& entry : stdfs::recursive_directory_iterator(folder)) {
      if (entry.path().extension() == ".scn") {
        files.push_back(entry.path());
      }
    }
  }
  // Sorting gives a fixed order of files however the directory iteration lists them.
  std::sort(files.begin(), files.end());
  return files;
}

// The scene's nodes in the listing's order (pre-order from the root), each with its depth; the
// content that reference nodes bring in is not listed, so it is left out.
void flatten(const std::shared_ptr<sg::Node>& node, int depth, const Listing& listing,
             std::vector<std::pair<std::shared_ptr<sg::Node>, int>>& out) {
  out.emplace_back(node, depth);
  const std::size_t index = out.size() - 1;
  if (index < listing.nodes.size() && listing.nodes[index].isReference) {
    return;
  }
  for (const auto& child : node->children()) {
    flatten(child, depth + 1, listing, out);
  }
}

TEST(ScnFixtures, EveryCollectedArchiveMatchesItsListing) {
  const auto files = fixtureFiles();
  ASSERT_FALSE(files.empty()) << "no collected SCN fixtures in " << kFixtures;
  for (const stdfs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const stdfs::path listingFile =
        kFixtures / "scn-listings" / (file.filename().string() + ".txt");
    orvanel::import::SceneFileLoad load;
    // Every fixture must load without throwing; a fixture without a listing is checked only for
    // that.
    ASSERT_NO_THROW(load = loadScnScene(file, {})) << file;
    if (!stdfs::exists(listingFile)) {
      continue;
    }
    const Listing listing = readListing(listingFile);
    ASSERT_FALSE(listing.nodes.empty()) << listingFile;
    // Both sides are optional, so a listing with no upAxis line expects the scene to have none.
    EXPECT_EQ(load.scene->upAxis(), listing.upAxis);
    std::vector<std::pair<std::shared_ptr<sg::Node>, int>> nodes;
    flatten(load.scene->rootNode(), 0, listing, nodes);
    // The counts must agree before pairs are compared; otherwise the index lookups would be
    // meaningless.
    ASSERT_EQ(nodes.size(), listing.nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const auto& [node, depth] = nodes[i];
      const ListedNode& listed = listing.nodes[i];
      SCOPED_TRACE("node " + std::to_string(i) + " " + listed.name.value_or("(no name)"));
      EXPECT_EQ(depth, listed.depth);
      EXPECT_EQ(node->name(), listed.name);
      if (listed.position) {
        for (int axis = 0; axis < 3; ++axis) {
          // Positions are compared per axis within 2e-6.
          EXPECT_NEAR(node->position()[axis], (*listed.position)[axis], 2e-6);
        }
      }
      // Geometry presence must agree; the materials are compared only for nodes that have
      // geometry.
      ASSERT_EQ(node->geometry() != nullptr, listed.hasGeometry);
      if (!listed.hasGeometry) {
        continue;
      }
      EXPECT_FALSE(node->geometry()->elements().empty());
      const auto& materials = node->geometry()->materials();
      ASSERT_EQ(materials.size(), listed.materials.size());
      for (std::size_t m = 0; m < materials.size(); ++m) {
        const sg::MaterialProperty& diffuse = materials[m]->diffuse;
        if (listed.materials[m].diffuseImage) {
          ASSERT_NE(diffuse.image(), nullptr);
          EXPECT_EQ(diffuse.image()->sourcePath, listed.materials[m].diffuseImage);
        } else if (listed.materials[m].diffuseComponents.size() >= 3) {
          ASSERT_NE(diffuse.color(), nullptr);
          EXPECT_NEAR(diffuse.color()->red, listed.materials[m].diffuseComponents[0], 1e-9);
          EXPECT_NEAR(diffuse.color()->green, listed.materials[m].diffuseComponents[1], 1e-9);
          EXPECT_NEAR(diffuse.color()->blue, listed.materials[m].diffuseComponents[2], 1e-9);
        }
      }
    }
  }
}

TEST(ScnFixtures, ReferenceNodesBringInTheReferencedScenes) {
  const stdfs::path file = kFixtures / "scn" / "bowling" / "laneDecor.scn";
  const import::SceneFileLoad load = loadScnScene(file, {});
  // Loading this fixture directly must produce no notices.
  EXPECT_TRUE(load.notices.empty()) << ::testing::PrintToString(load.notices);
  const auto pin = load.scene->rootNode()->childNode("bowlingpin reference", true);
  ASSERT_TRUE(pin);
  // The reference node "bowlingpin reference" must hold exactly one child named "bowlingpin",
  // which in turn has four children of its own.
  ASSERT_EQ(pin->children().size(), 1u);
  EXPECT_EQ(pin->children()[0]->name(), "bowlingpin");
  EXPECT_EQ(pin->children()[0]->children().size(), 4u);
}

}  // namespace
}  // namespace orvanel::import::scn
