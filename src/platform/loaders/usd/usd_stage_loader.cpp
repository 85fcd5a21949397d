#include "platform/loaders/usd/usd_stage_loader.h"

#include <map>

#include "platform/error/error.h"
#include "platform/image/image_decoder.h"
#include "platform/loaders/detail/texture_lookup.h"
#include "platform/loaders/usd/schema/material_conversion.h"
#include "platform/loaders/usd/schema/scene_conversion.h"
#include "platform/loaders/usd/stage/stage_composer.h"
#include "platform/loaders/usd/usd_load_error.h"
#include "platform/memory/work_budget_error.h"

namespace orvanel::loaders::usd {

SceneFileLoad loadUsdStage(const std::filesystem::path& file, const SceneFileLoadOptions& options,
                           AssetResolver::LayerReader readLayer) {
  const std::string fileName = file.filename().string();
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) {
    folder = ".";
  }
  memory::WorkBudget& budget = *options.budget;
  AssetResolver resolver(folder, std::move(readLayer), budget);
  Stage stage;
  try {
    stage = composeStage(resolver, fileName);
  } catch (const UsdLoadError&) {
    throw;
  } catch (const memory::WorkBudgetError&) {
    throw;
  } catch (const Error& error) {
    throw UsdLoadError(fileName, error.description());
  }

  std::vector<std::filesystem::path> searchFolders{folder};
  searchFolders.insert(searchFolders.end(), options.assetDirectories.begin(),
                       options.assetDirectories.end());
  detail::TextureLookup lookup(std::move(searchFolders), options.maximumTextureSide);
  SceneFileLoad result;
  result.notices = std::move(stage.warnings);
  std::map<std::string, sg::MaterialImage> images;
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
        const AssetBytes bytes = resolver.readAsset(*resolved);
        image.image = std::make_shared<const image::RgbaImage>(
            image::decodeImage(std::span(reinterpret_cast<const std::uint8_t*>(bytes.bytes.data()),
                                         bytes.bytes.size()),
                               options.maximumTextureSide));
      } else {
        // A path that leaves the model's folder is looked up by its file name alone.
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
  result.scene = convertStage(stage, materials, budget, result.notices);
  return result;
}

}  // namespace orvanel::loaders::usd
