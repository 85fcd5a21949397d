#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "import/common/model_scene_load_result.h"
#include "import/common/texture_cache.h"
#include "platform/fs/staging_record.h"
#include "platform/image/image_decoder.h"
#include "platform/memory/work_budget.h"
#include "types/model_format.h"

namespace orvanel::import {

struct ParsedManifest;

/// What every model reader is given: the model file and its format, where the files it names
/// are looked for, and the limits of the load.
struct ModelLoadRequest {
  /// The model file.
  std::filesystem::path modelPath;
  /// The model's format (a reader of several, such as USD's or glTF's, is told which).
  ModelFormat format{};
  /// Folders searched, in order, after the model's own folder for the files the model names, by
  /// the readers that look beyond that folder: FBX, OBJ and DAE for textures (OBJ also for its
  /// material libraries), USD for layers, assets and textures, SCN for referenced archives and
  /// textures. The glTF and GLB reader never searches them: it reads only the model's folder,
  /// where staging put the files the manifest names. STL and PLY name no files.
  std::vector<std::filesystem::path> assetDirectories;
  /// Where the files in the model's folder were copied from, when the model was staged: files
  /// the model names by a path that climbs out of a file's folder are found from their source.
  std::shared_ptr<const fs::StagingRecord> staging;
  /// The largest width or height of a decoded texture (the GPU's maximum texture size).
  int maximumTextureSide = image::kMaximumTextureSide;
  /// What the load may make, shared with the caller, who counts the model file into it and
  /// checks the finished scene against it. A reader adds the further files it reads and charges
  /// what it builds; past a limit it throws memory::WorkBudgetError and builds nothing more.
  std::shared_ptr<memory::WorkBudget> budget = std::make_shared<memory::WorkBudget>();
  /// The load's images, shared with the caller: a reader registers every image it uses here (one
  /// per file or embedded image), and the caller decodes them once the scene is built, within
  /// the budget's limit of image bytes.
  std::shared_ptr<import::TextureCache> images = std::make_shared<import::TextureCache>();
  /// The model's manifest as the staging parsed it, when it did (a .gltf model); a reader that
  /// reads the same bytes takes it instead of parsing them again.
  std::shared_ptr<const import::ParsedManifest> manifest;
};

}  // namespace orvanel::import
