#pragma once

#include <filesystem>
#include <string>

#include "platform/error/error.h"
#include "types/model_format.h"

namespace orvanel::import {

/// A model file no model reader can turn into a scene.
class SceneLoadError : public Error {
 public:
  enum class Kind { unimportableFormat, noDrawableGeometry, unsupportedSceneFormat };

  /// "<FORMAT> kann auf diesem System nicht über ModelIO importiert werden."
  static SceneLoadError unimportableFormat(ModelFormat format);
  /// "<file name> wurde gelesen, enthält aber keine darstellbare 3D-Geometrie."
  static SceneLoadError noDrawableGeometry(const std::filesystem::path& modelPath);
  /// A format no reader on this system can load (SCN and the USD formats):
  /// "<FORMAT>-Dateien können auf diesem System nicht gelesen werden."
  static SceneLoadError unsupportedSceneFormat(ModelFormat format);

  Kind kind() const { return kind_; }

 private:
  SceneLoadError(Kind kind, std::string description) : Error(std::move(description)), kind_(kind) {}
  Kind kind_;
};

}  // namespace orvanel::import
