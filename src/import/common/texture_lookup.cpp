#include "import/common/texture_lookup.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/error/error.h"
#include "platform/fs/confined_file.h"
#include "platform/image/image_decoder.h"

namespace orvanel::loaders::detail {
namespace {

// Texture files larger than this are not read at all.
constexpr std::uint64_t kMaximumTextureFileBytes = 256ull * 1024 * 1024;

std::vector<std::uint8_t> readWhole(const fs::ConfinedFile& file, const std::string& name) {
  if (file.size() > kMaximumTextureFileBytes) {
    throw Error("The texture " + name + " is larger than " +
                std::to_string(kMaximumTextureFileBytes) + " bytes.");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.size()));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t got =
        ::pread(file.fd(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      throw Error("The texture " + name + " could not be read.");
    }
    done += static_cast<std::size_t>(got);
  }
  return bytes;
}

}  // namespace

TextureLookup::TextureLookup(std::vector<std::filesystem::path> searchFolders, int maximumSide,
                             const fs::RelativePathRules& rules)
    : searchFolders_(std::move(searchFolders)), maximumSide_(maximumSide), rules_(rules) {}

std::filesystem::path TextureLookup::lookupPath(const std::string& texturePath,
                                                const fs::RelativePathRules& rules) {
  if (texturePath.find('\0') != std::string::npos) {
    return {};
  }
  // A file URL names a path on the machine that wrote the model: only its file name counts.
  if (texturePath.starts_with("file:")) {
    return fs::writtenFileName(texturePath.substr(5), {.uriReference = true});
  }
  const fs::RelativeResourcePath parsed = fs::parseRelativeResourcePath(texturePath, rules);
  if (parsed.followable()) {
    // Looked up below each search folder, as far as it stays below it.
    if (const auto inside = fs::pathInsideRoot({}, parsed.path())) {
      return *inside;
    }
  }
  return fs::writtenFileName(texturePath, rules);
}

std::shared_ptr<const image::RgbaImage> TextureLookup::load(const std::string& texturePath) {
  for (const auto& [cachedPath, image] : cache_) {
    if (cachedPath == texturePath) {
      return image;
    }
  }
  std::filesystem::path relative = lookupPath(texturePath, rules_);
  if (relative.empty() || relative == "." || relative == "..") {
    throw Error("The texture " + texturePath + " has no usable file name.");
  }
  for (const auto& folder : searchFolders_) {
    std::optional<fs::ConfinedFile> file = fs::openConfinedRegularFile(folder, relative);
    if (!file) {
      continue;
    }
    std::vector<std::uint8_t> bytes = readWhole(*file, texturePath);
    auto image = std::make_shared<const image::RgbaImage>(image::decodeImage(bytes, maximumSide_));
    cache_.emplace_back(texturePath, image);
    return image;
  }
  throw Error("The texture " + texturePath + " was not found in the model's folders.");
}

}  // namespace orvanel::loaders::detail
