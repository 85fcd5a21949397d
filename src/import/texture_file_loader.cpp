/*
 * Reads one texture file and decodes it to RGBA pixels, with limits on both the file's bytes and
 * the image's side, for use as a material image.
 */
#include "import/texture_file_loader.h"

#include <span>

#include "platform/error/error.h"
#include "platform/fs/bounded_file_reader.h"
#include "platform/image/image_decoder.h"

namespace orvanel {

sg::MaterialImage loadTextureFile(const std::filesystem::path& path, std::string* failure) {
  // On any Error the reference keeps its path and a null image, and the error's text goes to
  // `failure` when one is given.
  sg::MaterialImage reference{nullptr, path.string()};
  try {
    const std::string bytes = fs::readRegularFile(path, kMaximumTextureFileByteCount);
    reference.image = std::make_shared<const image::RgbaImage>(image::decodeImage(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
        image::kMaximumTextureSide));
  } catch (const Error& error) {
    if (failure != nullptr) {
      *failure = error.description();
    }
  }
  return reference;
}

}  // namespace orvanel
