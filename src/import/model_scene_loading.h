#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "import/common/model_load_request.h"
#include "import/common/model_scene_load_result.h"
#include "platform/fs/staging_record.h"
#include "types/model_format.h"

namespace orvanel::import {

/// Loads `modelFile` by the reader of `format` (see modelReaders); textures and other resources
/// are looked up in the model's folder, then in `assetDirectories` in order. `staging`, when the
/// model was staged, tells the USD and SCN readers where each staged file came from, so that the
/// files a model names by paths that climb out of its folder are found. `manifest`, when the
/// staging parsed the model's manifest, is handed to the reader so that it is not parsed again.
/// Every reader charges what it builds to one work budget for the model, counted from the
/// model file and the further files the reader opens; the finished scene's drawn work (nodes,
/// elements and triangles, a geometry drawn by N nodes counted N times) is checked against it
/// too. A scene that draws nothing is handled by the reader's emptiness rule: the load fails
/// with the reader's error when no node has a geometry, or gets the reader's warning when
/// nothing outside hidden subtrees is drawn. The images the reader registered are decoded last,
/// within the budget's limit of image bytes: the largest are reduced first, each with a
/// "scene.texture-reduced" warning, and one that does not fit even reduced is left out with a
/// "scene.texture-unavailable" warning.
/// Throws SceneLoadError::unsupportedSceneFormat for a format no reader reads,
/// memory::WorkBudgetError naming the limit a load passes, else the reader's error.
ModelSceneLoadResult loadModelScene(
    const std::filesystem::path& modelFile, ModelFormat format,
    const std::vector<std::filesystem::path>& assetDirectories,
    std::shared_ptr<const fs::StagingRecord> staging = nullptr,
    std::shared_ptr<const import::ParsedManifest> manifest = nullptr);

}  // namespace orvanel::import
