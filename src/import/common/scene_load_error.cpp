/*
 * Builds the three kinds of SceneLoadError with their German messages for the user, naming either
 * the format in upper case or the model's file name.
 */
#include "import/common/scene_load_error.h"

#include <algorithm>
#include <cctype>

namespace orvanel::import {
namespace {

// Upper-cases the format's raw value byte by byte. The cast to unsigned char keeps std::toupper
// defined for bytes above 127.
std::string upperIdentifier(ModelFormat format) {
  std::string text(rawValue(format));
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

}  // namespace

SceneLoadError SceneLoadError::unimportableFormat(ModelFormat format) {
  // The literal is split right after the \xBC escape. A hex escape takes every following hex
  // digit, so an unsplit "ber" would be swallowed into it.
  return SceneLoadError(Kind::unimportableFormat, upperIdentifier(format) +
                                                      " kann auf diesem System nicht \xC3\xBC"
                                                      "ber ModelIO importiert werden.");
}

SceneLoadError SceneLoadError::noDrawableGeometry(const std::filesystem::path& modelPath) {
  return SceneLoadError(Kind::noDrawableGeometry,
                        modelPath.filename().string() +
                            " wurde gelesen, enth\xC3\xA4lt aber keine darstellbare 3D-Geometrie.");
}

SceneLoadError SceneLoadError::unsupportedSceneFormat(ModelFormat format) {
  return SceneLoadError(
      Kind::unsupportedSceneFormat,
      upperIdentifier(format) + "-Dateien k\xC3\xB6nnen auf diesem System nicht gelesen werden.");
}

}  // namespace orvanel::import
