#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "import/common/texture_cache.h"
#include "import/common/texture_notice.h"
#include "import/common/unavailable_file_notice.h"
#include "platform/fs/staging_record.h"
#include "platform/image/image_decoder.h"
#include "platform/memory/work_budget.h"
#include "platform/scene/scene.h"

namespace orvanel::import {

/// What a scene-file reader of our own (STL, PLY, USD, SCN) is told besides the file.
struct SceneFileLoadOptions {
  /// Folders searched, in order, after the model's own folder for texture files.
  std::vector<std::filesystem::path> assetDirectories;
  /// Where the files in the model's folder were copied from, when the model was staged: files
  /// the model names by a path that climbs out of a file's folder are found from its source.
  std::shared_ptr<const fs::StagingRecord> staging;
  /// The largest width or height of a decoded texture (the GPU's maximum texture size).
  int maximumTextureSide = image::kMaximumTextureSide;
  /// What the load may make; shared with the caller, who counts the model file into it and
  /// checks the finished scene against it. A reader adds the further files it reads and charges
  /// what it builds; past a limit it throws memory::WorkBudgetError and builds nothing more.
  std::shared_ptr<memory::WorkBudget> budget = std::make_shared<memory::WorkBudget>();
  /// The load's images, shared with the caller: a reader registers every image it uses here (one
  /// per file or embedded image), and the caller decodes them once the scene is built, within
  /// the budget's limit of image bytes.
  std::shared_ptr<TextureCache> images = std::make_shared<TextureCache>();
};

/// Content a reader leaves out of the picture, or draws otherwise than the file asks, without
/// failing the load: a dotted lower-case code naming its kind ("usd.prim-unsupported") and one
/// English sentence saying what and where.
struct LoadWarning {
  std::string code;
  std::string message;

  friend bool operator==(const LoadWarning&, const LoadWarning&) = default;
};

/// A scene read from a file, with the textures that could not be used (a missing or
/// undecodable texture never fails the load).
struct SceneFileLoad {
  std::shared_ptr<sg::Scene> scene;
  std::vector<TextureNotice> textureNotices;
  /// Other content the reader left out without failing the load (a reference to a file outside
  /// the import directory, a cycle of references, a layer it could not read, content nested
  /// past a limit), one English sentence each.
  std::vector<std::string> notices;
  /// Kinds of content not drawn (a prim type, a material network, a geometry class), one
  /// warning per kind.
  std::vector<LoadWarning> warnings;
  /// Layers the model names that could not be used; the scene is drawn without them.
  std::vector<UnavailableFileNotice> unavailableLayers;
};

}  // namespace orvanel::import
