#include "import/common/texture_file_loader.h"

#include <span>

#include "platform/error/error.h"
#include "platform/fs/bounded_file_reader.h"
#include "platform/fs/file_error.h"
#include "platform/image/image_decoder.h"

namespace orvanel {

namespace {

// The image of `read()`'s bytes, or a reference without one when they cannot be read or decoded.
template <typename Read>
sg::MaterialImage decodedTexture(const std::filesystem::path& path, std::string* failure,
                                 Read read) {
  sg::MaterialImage reference{nullptr, path.string()};
  try {
    const std::string bytes = read();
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

}  // namespace

sg::MaterialImage loadTextureFile(const std::filesystem::path& path, std::string* failure) {
  return decodedTexture(path, failure,
                        [&] { return fs::readRegularFile(path, kMaximumTextureFileByteCount); });
}

sg::MaterialImage loadTextureFile(const fs::ConfinedFile& file, const std::filesystem::path& path,
                                  std::string* failure) {
  return decodedTexture(path, failure, [&] {
    if (file.size() > kMaximumTextureFileByteCount) {
      throw fs::FileError::refusal(fs::FileError::Kind::tooLarge, path);
    }
    return fs::readAtMost(file.fd(), kMaximumTextureFileByteCount, path,
                          static_cast<std::size_t>(file.size()));
  });
}

}  // namespace orvanel
