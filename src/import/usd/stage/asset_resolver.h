#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/common/staged_file_locator.h"
#include "import/usd/layer/layer.h"
#include "import/usd/usdz/usdz_package.h"
#include "platform/memory/work_budget.h"

namespace orvanel::import::usd {

/// Bytes of an asset: a view into storage shared with the package or file they were read from.
struct AssetBytes {
  std::shared_ptr<const std::string> storage;
  std::string_view bytes;
};

/// A layer read for a stage and the identifier it was read under. Opening a package gives its
/// root layer, whose identifier is the packaged path ("model.usdz[root.usdc]").
struct OpenedLayer {
  std::shared_ptr<const Layer> layer;
  std::string identifier;
};

/// Finds and reads the files a stage names, never outside the model's folder. Identifiers are
/// paths relative to that folder ("sub/part.usda"), or packaged paths: a package file with the
/// path of a file inside it in brackets ("model.usdz[textures/wood.png]"), nested for packages
/// in packages ("a.usdz[b.usdz[c.usda]]"). Files on disk are found by the locator (from the
/// source of the naming file when the model was staged, else by file name) and opened only
/// through `fs::openConfinedRegularFile` below the model's folder; packages are read once and
/// kept. Each file read counts into the model's work budget once; opening a package nested in
/// another charges its bytes to the budget's decoded bytes.
class AssetResolver {
 public:
  /// Reads a layer from its bytes (USDA or USDC) under the identifier; throws orvanel::Error.
  using LayerReader = std::function<Layer(std::string_view bytes, const std::string& identifier)>;

  AssetResolver(import::detail::StagedFileLocator locator, LayerReader reader,
                memory::WorkBudget& budget);

  /// The identifier of the file an asset path names when written in the layer `anchor`: inside
  /// a package, relative paths are taken from the anchor's folder in the package; files on disk
  /// are found by the locator, and a path that leaves a package is looked up by its file name.
  /// Nothing when the path is empty or names no file that can be found.
  std::optional<std::string> resolve(const std::string& anchor, std::string_view assetPath) const;
  /// Why `resolve` finds nothing for the asset path, as a clause ("it is nested more than 8
  /// packages deep"); "" when the file it names is simply not there.
  std::string unresolvedReason(const std::string& anchor, std::string_view assetPath) const;

  /// True when `resolve` found nothing because the file the path names was staged but a later
  /// copy of another file took its place.
  bool namesReplacedFile(const std::string& anchor, std::string_view assetPath) const;

  /// The layer at `identifier`, read once (a package gives its root layer). Throws
  /// orvanel::Error with the reason when it cannot be opened or read.
  OpenedLayer openLayer(const std::string& identifier);

  /// The bytes of the file at `identifier`, shared with the package they lie in. Throws
  /// orvanel::Error with the reason when it cannot be opened or read.
  AssetBytes readAsset(const std::string& identifier);

  /// True when the identifier names a file inside a package.
  static bool isPackaged(std::string_view identifier);

 private:
  const UsdzPackage& package(const std::vector<std::string>& chain);
  std::shared_ptr<const std::string> readFile(const std::string& relative);

  orvanel::import::detail::StagedFileLocator locator_;
  LayerReader reader_;
  memory::WorkBudget& budget_;
  std::map<std::string, OpenedLayer, std::less<>> layers_;
  std::map<std::string, UsdzPackage, std::less<>> packages_;
  std::size_t bytesRead_ = 0;
};

}  // namespace orvanel::import::usd
