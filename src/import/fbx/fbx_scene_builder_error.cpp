/*
 * Builds the three FbxSceneBuilderError values: the reader's text is cut to a byte limit and kept
 * only when it passes stringFromFbx, and the out-of-memory error shares code 1 with an unreadable
 * file.
 */
#include "import/fbx/fbx_scene_builder_error.h"

#include "import/fbx/fbx_node_names.h"

namespace orvanel::import::fbx {

FbxSceneBuilderError FbxSceneBuilderError::unreadable(const std::string& readerError) {
  constexpr std::size_t kMaximumLength = 511;
  std::string text = readerError.substr(0, kMaximumLength);
  // Cutting may split a multi-byte character; drop the broken tail rather than the message.
  for (int trim = 0; trim < 4 && !text.empty() && !stringFromFbx(text); ++trim) {
    text.pop_back();
  }
  // Trimming stops after four bytes, the longest UTF-8 sequence, so a text that stringFromFbx
  // still rejects after that (a bad byte further in) falls back to the fixed German message.
  std::optional<std::string> valid = stringFromFbx(text);
  return FbxSceneBuilderError(kUnreadableCode, valid.value_or("FBX konnte nicht gelesen werden."));
}

FbxSceneBuilderError FbxSceneBuilderError::noGeometry() {
  return FbxSceneBuilderError(
      kNoGeometryCode, "FBX wurde gelesen, enthaelt aber keine darstellbare Mesh-Geometrie.");
}

FbxSceneBuilderError FbxSceneBuilderError::outOfMemory() {
  return FbxSceneBuilderError(kUnreadableCode, "Not enough memory to load the model.");
}

}  // namespace orvanel::import::fbx
