/*
 * Loads a USD file into a scene in three steps. It builds an asset resolver over the model's
 * folder, composes the root layer into a stage, and converts the stage into a scene graph. Any
 * composition error other than a load error, budget exhaustion or cancellation is rewrapped as a
 * UsdLoadError that names the file. Textures are cached per resolved path, and a texture that
 * fails only adds a notice. Warnings from the material converter come before those from the scene
 * build.
 */
#include "import/usd/usd_stage_loader.h"

#include <map>

#include "import/common/texture_lookup.h"
#include "import/usd/schema/material_conversion.h"
#include "import/usd/schema/scene_conversion.h"
#include "import/usd/stage/stage_composer.h"
#include "import/usd/usd_load_error.h"
#include "platform/error/error.h"
#include "platform/memory/work_budget_error.h"
#include "platform/process/process_cancellation.h"

namespace orvanel::import::usd {

orvanel::import::SceneFileLoad loadUsdStage(const std::filesystem::path& file,
                                            const import::SceneFileLoadOptions& options,
                                            AssetResolver::LayerReader readLayer) {
  const std::string fileName = file.filename().string();
  std::filesystem::path folder = file.parent_path();
  // A bare file name has an empty parent path; "." keeps both the resolver and the texture search
  // rooted at the current folder.
  if (folder.empty()) {
    folder = ".";
  }
  memory::WorkBudget& budget = *options.budget;
  AssetResolver resolver(
      import::detail::StagedFileLocator(folder, options.staging, options.assetDirectories),
      std::move(readLayer), budget);
  Stage stage;
  try {
    // The root layer is named by its file name alone and is found against the folder given to the
    // resolver's locator.
    stage = composeStage(resolver, budget, fileName);
  } catch (const UsdLoadError&) {
    throw;
  } catch (const memory::WorkBudgetError&) {
    throw;
  } catch (const RenderCancelledError&) {
    throw;
  } catch (const Error& error) {
    throw UsdLoadError(fileName, error.description());
  }

  // The texture lookup searches the model's folder first, then the asset directories in the order
  // given.
  std::vector<std::filesystem::path> searchFolders{folder};
  searchFolders.insert(searchFolders.end(), options.assetDirectories.begin(),
                       options.assetDirectories.end());
  orvanel::import::detail::TextureLookup lookup(*options.images, std::move(searchFolders),
                                                options.maximumTextureSide);
  orvanel::import::SceneFileLoad result;
  result.notices = std::move(stage.warnings);
  result.unavailableLayers = stage.unavailableLayers;
  std::map<std::string, sg::MaterialImage> images;
  // Images are cached under the resolved path, or under the path as written when it does not
  // resolve. Two materials naming the same file therefore decode it once. A failed load is cached
  // too, with its image left unset, so its notice is given only once.
  auto loadImage = [&](const std::string& anchor, const std::string& path) {
    const std::optional<std::string> resolved = resolver.resolve(anchor, path);
    const std::string key = resolved.value_or(path);
    if (const auto found = images.find(key); found != images.end()) {
      return found->second;
    }
    sg::MaterialImage image;
    image.sourcePath = path;
    try {
      if (resolved && AssetResolver::isPackaged(*resolved)) {
        // A package entry, known by where it lies: decoded once however many materials read it.
        const AssetBytes bytes = resolver.readAsset(*resolved);
        image.image = options.images->embedded(
            "USD package entry " + *resolved,
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.bytes.data()),
                      bytes.bytes.size()),
            path, options.maximumTextureSide);
      } else {
        // A path the resolver did not find is looked up as the texture lookup does: as written
        // when it stays below the model's folder, else by its file name alone.
        image.image = lookup.load(resolved.value_or(path));
      }
    } catch (const memory::WorkBudgetError&) {
      throw;
    } catch (const Error& error) {
      result.textureNotices.push_back({path, error.description()});
    }
    images.emplace(key, image);
    return image;
  };
  MaterialConverter materials(stage, loadImage);
  orvanel::import::ContentWarningTally leftOut;
  // result.notices already holds the stage's warnings when it is passed to the scene build.
  // leftOut gathers the content the build skips, and it is turned into warnings afterwards.
  result.scene = convertStage(stage, materials, budget, leftOut, result.notices);
  // The material networks not read come first, then what the scene build leaves out.
  for (const std::string& warning : materials.warnings()) {
    result.warnings.push_back({"usd.material-unsupported", warning});
  }
  const std::vector<import::LoadWarning> leftOutWarnings = leftOut.warnings();
  result.warnings.insert(result.warnings.end(), leftOutWarnings.begin(), leftOutWarnings.end());
  return result;
}

}  // namespace orvanel::import::usd
