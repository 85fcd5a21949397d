#pragma once

#include <filesystem>

#include "import/common/scene_file_load.h"
#include "import/usd/stage/asset_resolver.h"

namespace orvanel::import::usd {

/// Loads the USD model `file` with `readLayer` turning each layer file's bytes into a layer:
/// the root layer (or a package's root layer), composed into a stage with everything it brings
/// in from the model's folder or package (found from where each naming file was staged from, by
/// `options.staging`), then converted into a scene graph. Layers that cannot be found or read
/// (one over its own decoding limit among them) are listed in `unavailableLayers`; arcs cut as
/// cycles or at a limit become notices. Textures are looked up in the model's folder and the
/// asset directories, or in the package; those that cannot be used become notices. Layers,
/// nodes, geometry and instances are charged to `options.budget`. Throws UsdLoadError naming the
/// file and the problem when the root layer cannot be read or the stage exceeds the loader's
/// limits, memory::WorkBudgetError when the load passes its work budget.
orvanel::import::SceneFileLoad loadUsdStage(const std::filesystem::path& file,
                                            const import::SceneFileLoadOptions& options,
                                            AssetResolver::LayerReader readLayer);

}  // namespace orvanel::import::usd
