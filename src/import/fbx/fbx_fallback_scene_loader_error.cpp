#include "import/fbx/fbx_fallback_scene_loader_error.h"

#include "import/fbx/fbx_fallback_names.h"

namespace orvanel {

FbxFallbackSceneLoaderError FbxFallbackSceneLoaderError::unreadable(
    const std::string& readerError) {
  constexpr std::size_t kMaximumLength = 511;
  std::string text = readerError.substr(0, kMaximumLength);
  // Cutting may split a multi-byte character; drop the broken tail rather than the message.
  for (int trim = 0; trim < 4 && !text.empty() && !stringFromFbx(text); ++trim) {
    text.pop_back();
  }
  std::optional<std::string> valid = stringFromFbx(text);
  return FbxFallbackSceneLoaderError(kUnreadableCode,
                                     valid.value_or("FBX konnte nicht gelesen werden."));
}

FbxFallbackSceneLoaderError FbxFallbackSceneLoaderError::noGeometry() {
  return FbxFallbackSceneLoaderError(
      kNoGeometryCode, "FBX wurde gelesen, enthaelt aber keine darstellbare Mesh-Geometrie.");
}

FbxFallbackSceneLoaderError FbxFallbackSceneLoaderError::outOfMemory() {
  return FbxFallbackSceneLoaderError(kUnreadableCode, "Not enough memory to load the model.");
}

}  // namespace orvanel
