#include "platform/image/image_decoder.h"

#include <algorithm>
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

int jpegScanCount(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
    return 0;
  }
  int scans = 0;
  std::size_t at = 2;
  while (at + 1 < bytes.size()) {
    if (bytes[at] != 0xFF) {
      ++at;  // entropy-coded data between markers
      continue;
    }
    const std::uint8_t marker = bytes[at + 1];
    if (marker == 0xFF) {
      ++at;  // fill byte
      continue;
    }
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;  // stuffed zero, TEM and restart markers carry no length
      continue;
    }
    if (marker == 0xD9) {
      break;  // end of image
    }
    if (marker == 0xDA) {
      ++scans;
    }
    if (at + 3 >= bytes.size()) {
      break;
    }
    const std::size_t length = static_cast<std::size_t>(bytes[at + 2]) << 8 | bytes[at + 3];
    at += 2 + length;
  }
  return scans;
}

RgbaImage decodeImage(std::span<const std::uint8_t> bytes, int maximumSide, PixelBudget* budget) {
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
  const std::uint64_t pixelCount = static_cast<std::uint64_t>(std::max(width, 0)) *
                                   static_cast<std::uint64_t>(std::max(height, 0));
  if (pixelCount > kMaximumImagePixels) {
    throw ImageError::imageHasTooManyPixels(width, height, kMaximumImagePixels);
  }
  if (jpegScanCount(bytes) > kMaximumJpegScans) {
    throw ImageError::imageUndecodable("the JPEG has more than " +
                                       std::to_string(kMaximumJpegScans) + " scans");
  }
  if (budget != nullptr && !budget->take(pixelCount)) {
    throw ImageError::pixelBudgetExhausted(width, height, budget->total());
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
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) != pixelCount) {
    throw ImageError::imageUndecodable("the decoded size differs from the header");
  }
  RgbaImage image(width, height);
  std::memcpy(image.pixels.data(), pixels.get(), image.pixels.size());
  return image;
}

}  // namespace orvanel::image
