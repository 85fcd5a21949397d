/*
 * Finds and reads the files a stage names. chainOf splits an identifier into its package chain,
 * resolve builds a new chain from the anchor's chain and the asset's chain, and readAsset and
 * openLayer read through that chain. Packages are opened outermost first by package() and cached
 * by full identifier in packages_. Layers are cached in layers_. readFile alone touches disk,
 * applies the per-file and total byte limits, and hands each descriptor to the work budget.
 */
#include "import/usd/stage/asset_resolver.h"

#include <algorithm>

#include "platform/error/error.h"
#include "platform/fs/bounded_file_reader.h"
#include "platform/fs/confined_file.h"
#include "platform/fs/relative_resource_path.h"

namespace orvanel::import::usd {
namespace {

// The largest file a stage reads, and the most bytes it reads from files in all.
constexpr std::size_t kMaximumFileBytes = std::size_t{2} << 30;
// The total counts only bytes readFile took from disk (bytesRead_), not entries of nested
// packages; those are charged by package().
constexpr std::size_t kMaximumTotalBytes = std::size_t{8} << 30;
// Packages in packages deeper than this are not opened.
constexpr std::size_t kMaximumPackageNesting = 8;

// "a.usdz[b.usdz[c.usda]]" → {"a.usdz", "b.usdz", "c.usda"}; a plain path is a chain of one.
// Nothing when the brackets do not pair up.
std::optional<std::vector<std::string>> chainOf(std::string_view identifier) {
  std::vector<std::string> chain;
  // Each round peels off the outermost package. For "a.usdz[b.usdz[c.usda]]", the first round
  // pushes "a.usdz" and leaves "b.usdz[c.usda]", the second pushes "b.usdz", and the last round
  // pushes "c.usda".
  while (true) {
    const std::size_t open = identifier.find('[');
    if (open == std::string_view::npos) {
      if (identifier.find(']') != std::string_view::npos) {
        return std::nullopt;
      }
      chain.emplace_back(identifier);
      return chain;
    }
    // An empty package name (open == 0) or a missing closing bracket fails. The size test allows
    // at most eight '[', so a chain holds at most nine names.
    if (open == 0 || identifier.back() != ']' || chain.size() >= kMaximumPackageNesting) {
      return std::nullopt;
    }
    chain.emplace_back(identifier.substr(0, open));
    // Drops the '[' and the final ']'.
    identifier = identifier.substr(open + 1, identifier.size() - open - 2);
  }
}

// Why chainOf finds no chain in `identifier`, as a clause.
std::string malformedReason(std::string_view identifier) {
  // More than eight '[' is reported as nesting, even when the brackets are also unbalanced; any
  // other failure is a malformed path.
  if (static_cast<std::size_t>(std::count(identifier.begin(), identifier.end(), '[')) >
      kMaximumPackageNesting) {
    return "it is nested more than " + std::to_string(kMaximumPackageNesting) + " packages deep";
  }
  return "its path is not well formed";
}

std::string identifierOf(const std::vector<std::string>& chain, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += (i == 0 ? "" : "[") + chain[i];
  }
  // For example, {"a.usdz", "b.usdz", "c.usda"} with count 3 gives "a.usdz[b.usdz[c.usda" plus
  // "]]"; count 0 gives "".
  return text + std::string(count > 0 ? count - 1 : 0, ']');
}

// `relative` taken from the folder of `base` ("a/b.usda" + "c.png" → "a/c.png"), normalised;
// nothing when it is not followed as written or climbs above the top.
std::optional<std::string> joinConfined(std::string_view base, std::string_view relative) {
  const fs::RelativeResourcePath parsed = fs::parseRelativeResourcePath(relative, {});
  if (!parsed.followable()) {
    return std::nullopt;
  }
  const std::optional<std::filesystem::path> joined = fs::pathInsideRoot(
      {}, std::filesystem::path(std::string(base)).parent_path() / parsed.path());
  return joined ? std::optional(joined->generic_string()) : std::nullopt;
}

}  // namespace

AssetResolver::AssetResolver(import::detail::StagedFileLocator locator, LayerReader reader,
                             memory::WorkBudget& budget)
    : locator_(std::move(locator)), reader_(std::move(reader)), budget_(budget) {}

bool AssetResolver::isPackaged(std::string_view identifier) {
  const auto chain = chainOf(identifier);
  return chain && chain->size() > 1;
}

std::optional<std::string> AssetResolver::resolve(const std::string& anchor,
                                                  std::string_view assetPath) const {
  std::optional<std::vector<std::string>> anchorChain = chainOf(anchor);
  std::optional<std::vector<std::string>> assetChain = chainOf(assetPath);
  // An empty asset path parses as the chain {""}, so the empty first name turns it away.
  if (!anchorChain || !assetChain || assetChain->front().empty()) {
    return std::nullopt;
  }
  std::vector<std::string> chain;
  std::optional<std::filesystem::path> onDisk;
  if (anchorChain->size() > 1) {
    // Inside a package, the asset's first part is taken from the anchor's folder there; a path
    // that leaves the package is looked up by its file name on disk.
    if (std::optional<std::string> first = joinConfined(anchorChain->back(), assetChain->front())) {
      // The anchor's packages are kept and its last part is replaced. For example, anchor
      // "m.usdz[sub/root.usda]" with "tex/w.png" gives "m.usdz[sub/tex/w.png]".
      chain.assign(anchorChain->begin(), anchorChain->end() - 1);
      chain.push_back(*first);
    } else {
      onDisk = locator_.locateByFileName(assetChain->front());
    }
  } else {
    onDisk = locator_.locate(anchorChain->front(), assetChain->front());
  }
  if (chain.empty()) {
    if (!onDisk) {
      return std::nullopt;
    }
    chain.push_back(onDisk->generic_string());
  }
  // The asset's own bracketed parts stay inside whatever file its first part resolved to.
  chain.insert(chain.end(), assetChain->begin() + 1, assetChain->end());
  return identifierOf(chain, chain.size());
}

std::string AssetResolver::unresolvedReason(const std::string& anchor,
                                            std::string_view assetPath) const {
  if (assetPath.empty()) {
    return "its path is empty";
  }
  // The anchor is checked before the asset path, so a malformed anchor is the reason reported.
  for (const std::string_view identifier : {std::string_view(anchor), assetPath}) {
    if (!chainOf(identifier)) {
      return malformedReason(identifier);
    }
  }
  if (namesReplacedFile(anchor, assetPath)) {
    return "a file of the same path from another folder took its place in the import directory";
  }
  // An empty string means none of the known reasons applies.
  return "";
}

bool AssetResolver::namesReplacedFile(const std::string& anchor, std::string_view assetPath) const {
  const std::optional<std::vector<std::string>> anchorChain = chainOf(anchor);
  const std::optional<std::vector<std::string>> assetChain = chainOf(assetPath);
  // Only anchors on disk (a chain of one) can name a replaced file; packaged anchors always give
  // false.
  return anchorChain && assetChain && anchorChain->size() == 1 &&
         locator_.namesReplacedFile(anchorChain->front(), assetChain->front());
}

std::shared_ptr<const std::string> AssetResolver::readFile(const std::string& relative) {
  std::optional<fs::ConfinedFile> file = fs::openConfinedRegularFile(locator_.root(), relative);
  if (!file) {
    throw Error("the file " + relative + " was not found in the model's folder");
  }
  // Both limits are tested against the size on disk before any byte is read, so a file that would
  // pass 8 GiB in total fails unread.
  if (file->size() > kMaximumFileBytes || bytesRead_ + file->size() > kMaximumTotalBytes) {
    throw Error("the file " + relative + " is too large");
  }
  auto bytes = std::make_shared<const std::string>(fs::readAtMost(
      file->fd(), kMaximumFileBytes, relative, static_cast<std::size_t>(file->size())));
  // The total grows by the bytes actually returned.
  bytesRead_ += bytes->size();
  budget_.addFile(file->fd());
  return bytes;
}

const UsdzPackage& AssetResolver::package(const std::vector<std::string>& chain) {
  const std::string identifier = identifierOf(chain, chain.size());
  if (const auto found = packages_.find(identifier); found != packages_.end()) {
    return found->second;
  }
  if (chain.size() == 1) {
    return packages_.emplace(identifier, UsdzPackage::read(readFile(identifier), identifier))
        .first->second;
  }
  // Each outer level is opened and cached first. std::map does not move its elements on insert, so
  // `outer` stays valid through the emplace below.
  const UsdzPackage& outer = package(std::vector<std::string>(chain.begin(), chain.end() - 1));
  const UsdzEntry* entry = outer.find(chain.back());
  if (entry == nullptr) {
    throw Error("the package " + identifier + " was not found");
  }
  // Checked whole like any package: entries of one package may overlap, so the same bytes can
  // stand for many packages.
  budget_.charge(memory::WorkBudget::Measure::decodedBytes, entry->size);
  return packages_.emplace(identifier, outer.nested(*entry)).first->second;
}

AssetBytes AssetResolver::readAsset(const std::string& identifier) {
  const auto chain = chainOf(identifier);
  if (!chain) {
    throw Error(malformedReason(identifier));
  }
  // A plain file's storage is the whole file, and the view covers all of it.
  if (chain->size() == 1) {
    std::shared_ptr<const std::string> bytes = readFile(identifier);
    return {bytes, *bytes};
  }
  const UsdzPackage& holder = package(std::vector<std::string>(chain->begin(), chain->end() - 1));
  const UsdzEntry* entry = holder.find(chain->back());
  if (entry == nullptr) {
    throw Error("the package " + identifierOf(*chain, chain->size() - 1) + " holds no file " +
                chain->back());
  }
  // The view points into the package storage; returning that storage keeps the view alive.
  return {holder.storage(), holder.contents(*entry)};
}

OpenedLayer AssetResolver::openLayer(const std::string& identifier) {
  if (const auto found = layers_.find(identifier); found != layers_.end()) {
    return found->second;
  }
  const AssetBytes asset = readAsset(identifier);
  OpenedLayer opened;
  // Packages are recognised by their bytes, not by the file extension.
  if (UsdzPackage::looksLikePackage(asset.bytes)) {
    // readAsset already parsed this identifier, so a chain is present.
    std::vector<std::string> chain = *chainOf(identifier);
    const UsdzEntry* root = package(chain).rootLayer();
    if (root == nullptr) {
      throw Error("the package " + identifier + " holds no layer file");
    }
    chain.push_back(root->name);
    // The root layer is opened and cached under its packaged identifier, and the package
    // identifier is cached below with the same result.
    opened = openLayer(identifierOf(chain, chain.size()));
  } else {
    opened.identifier = identifier;
    // reader_ throws on bad bytes, so a failed layer is never cached and a later call tries again.
    opened.layer = std::make_shared<const Layer>(reader_(asset.bytes, identifier));
  }
  layers_.emplace(identifier, opened);
  return opened;
}

}  // namespace orvanel::import::usd
