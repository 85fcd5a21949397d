#include "platform/image/image_decoder.h"

#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "platform/image/image_error.h"

#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_FAILURE_USERMSG
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace orvanel::image {
namespace {

struct StbFree {
  void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

std::string failureReason() {
  const char* reason = stbi_failure_reason();
  return reason != nullptr ? reason : "unknown format";
}

}  // namespace

RgbaImage decodeImage(std::span<const std::uint8_t> bytes, int maximumSide) {
  if (bytes.empty()) {
    throw ImageError::imageUndecodable("no data");
  }
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    throw ImageError::imageUndecodable("the data is too large");
  }
  const int length = static_cast<int>(bytes.size());
  int width = 0;
  int height = 0;
  int components = 0;
  if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &components)) {
    throw ImageError::imageUndecodable(failureReason());
  }
  if (width > maximumSide || height > maximumSide) {
    throw ImageError::imageTooLarge(width, height, maximumSide);
  }
  std::unique_ptr<stbi_uc, StbFree> pixels(
      stbi_load_from_memory(bytes.data(), length, &width, &height, &components, 4));
  if (!pixels) {
    throw ImageError::imageUndecodable(failureReason());
  }
  // The header read above and the full decode agree for well-formed files; a file whose decode
  // disagrees is checked again so the limit always holds.
  if (width < 1 || height < 1) {
    throw ImageError::imageUndecodable("the image has no pixels");
  }
  if (width > maximumSide || height > maximumSide) {
    throw ImageError::imageTooLarge(width, height, maximumSide);
  }
  RgbaImage image(width, height);
  std::memcpy(image.pixels.data(), pixels.get(), image.pixels.size());
  return image;
}

}  // namespace orvanel::image
