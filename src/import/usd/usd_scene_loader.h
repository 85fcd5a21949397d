#pragma once

#include <filesystem>

#include "import/common/scene_file_load.h"

namespace orvanel::import::usd {

/// Loads a USD model: USDA text ("#usda"), a USDC file ("PXR-USDC") or a USDZ package (a zip
/// archive), told apart by content whatever the extension. The root layer is composed into a
/// stage with its sublayers, references, payloads, variants, inherits and specializes (files
/// opened only inside the model's folder, which is the import directory, or package) and
/// converted into a scene graph; see loadUsdStage. Each layer is charged to the work budget
/// every time it is read (text by its length, crate layers by what they decode to). Throws
/// UsdLoadError naming the file and the problem when the file is no USD file, is damaged, or
/// exceeds the loader's limits; memory::WorkBudgetError past the work budget.
orvanel::import::SceneFileLoad loadUsdScene(const std::filesystem::path& file,
                                            const import::SceneFileLoadOptions& options);

}  // namespace orvanel::import::usd
