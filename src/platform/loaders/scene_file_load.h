#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/image/image_decoder.h"
#include "platform/loaders/texture_notice.h"
#include "platform/memory/work_budget.h"
#include "platform/scene/scene.h"

namespace orvanel::loaders {

/// What a scene-file reader of our own (STL, PLY, USD, SCN) is told besides the file.
struct SceneFileLoadOptions {
  /// Folders searched, in order, after the model's own folder for texture files.
  std::vector<std::filesystem::path> assetDirectories;
  /// The largest width or height of a decoded texture (the GPU's maximum texture size).
  int maximumTextureSide = image::kMaximumTextureSide;
  /// What the load may make; shared with the caller, who counts the model file into it and
  /// checks the finished scene against it. A reader adds the further files it reads and charges
  /// what it builds; past a limit it throws memory::WorkBudgetError and builds nothing more.
  std::shared_ptr<memory::WorkBudget> budget = std::make_shared<memory::WorkBudget>();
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
};

}  // namespace orvanel::loaders
