/*
 * Registers a texture file with the cache and reports a failure as text rather than as an
 * exception.
 */
#include "import/common/texture_file_loader.h"

#include "platform/error/error.h"

namespace orvanel::import {

sg::MaterialImage loadTextureFile(import::TextureCache& images,
                                  const import::TextureCache::FileOpener& open,
                                  const std::filesystem::path& path, int maximumSide,
                                  std::string* failure) {
  // The path stays in the reference even when registration fails, leaving its image null. failure
  // is written only when the caller passed somewhere to write it.
  sg::MaterialImage reference{nullptr, path.string()};
  try {
    reference.image = images.file(open, path.filename().string(), maximumSide);
  } catch (const Error& error) {
    if (failure != nullptr) {
      *failure = error.description();
    }
  }
  return reference;
}

}  // namespace orvanel::import
