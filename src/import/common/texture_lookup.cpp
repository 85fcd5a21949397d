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

std::string percentDecoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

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

TextureLookup::TextureLookup(std::vector<std::filesystem::path> searchFolders, int maximumSide)
    : searchFolders_(std::move(searchFolders)), maximumSide_(maximumSide) {}

std::filesystem::path TextureLookup::lookupPath(const std::string& texturePath) {
  std::string text = texturePath;
  for (char& c : text) {
    if (c == '\\') {
      c = '/';
    }
  }
  bool isURI = text.rfind("file:", 0) == 0;
  if (isURI) {
    text = text.substr(5);
  }
  text = percentDecoded(text);
  std::filesystem::path path(text);
  bool confined = !isURI && !path.is_absolute() && !path.empty();
  if (confined) {
    for (const auto& component : path.lexically_normal()) {
      if (component == "..") {
        confined = false;
      }
    }
  }
  if (confined) {
    return path.lexically_normal();
  }
  return path.filename();
}

std::shared_ptr<const image::RgbaImage> TextureLookup::load(const std::string& texturePath) {
  for (const auto& [cachedPath, image] : cache_) {
    if (cachedPath == texturePath) {
      return image;
    }
  }
  std::filesystem::path relative = lookupPath(texturePath);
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
