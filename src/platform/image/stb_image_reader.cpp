#include "platform/image/stb_image_reader.h"

#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "platform/image/image_error.h"
#include "platform/image/image_reduction.h"

// PNG and JPEG are left to libpng and libjpeg: stb_image is built without them.
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_FAILURE_USERMSG
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
// GCC's optimiser takes the callback fields of stb_image's reading context for reads of
// uninitialised members: decoding from memory never calls the callbacks that read them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace orvanel::image {
namespace {

struct StbFree {
  void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

std::string failureReason() {
  const char* reason = stbi_failure_reason();
  return reason != nullptr ? reason : "unknown format";
}

int sizeOf(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    throw ImageError::imageUndecodable("the data is too large");
  }
  return static_cast<int>(bytes.size());
}

}  // namespace

ImageSize readStbImageSize(std::span<const std::uint8_t> header) {
  int width = 0;
  int height = 0;
  int components = 0;
  if (!stbi_info_from_memory(header.data(), sizeOf(header), &width, &height, &components)) {
    throw ImageError::imageUndecodable(failureReason());
  }
  return {width, height};
}

RgbaImage decodeWithStb(std::span<const std::uint8_t> bytes, ImageSize declared, int halvings) {
  int width = 0;
  int height = 0;
  int components = 0;
  std::unique_ptr<stbi_uc, StbFree> pixels(
      stbi_load_from_memory(bytes.data(), sizeOf(bytes), &width, &height, &components, 4));
  if (!pixels) {
    throw ImageError::imageUndecodable(failureReason());
  }
  // The header read before and the full decode agree for well-formed files; a file whose decode
  // disagrees is refused, so the limits always hold.
  if (width != declared.width || height != declared.height) {
    throw ImageError::imageUndecodable("the decoded size differs from the header");
  }
  if (halvings == 0) {
    RgbaImage image(width, height);
    std::memcpy(image.pixels.data(), pixels.get(), image.pixels.size());
    return image;
  }
  HalvingAccumulator accumulator(width, height, halvings);
  for (int y = 0; y < height; ++y) {
    accumulator.addRow(pixels.get() + static_cast<std::size_t>(y) * width * 4);
  }
  return accumulator.finish();
}

}  // namespace orvanel::image
