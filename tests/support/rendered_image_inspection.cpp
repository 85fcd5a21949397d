#include "support/rendered_image_inspection.h"

#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "platform/image/png_codec.h"

namespace orvanel::testing {

image::RgbaImage readPng(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    ADD_FAILURE() << "no PNG at " << file;
    return {};
  }
  return image::decodePng(bytes);
}

std::array<int, 4> pixelAt(const image::RgbaImage& image, int x, int y) {
  const std::uint8_t* p = image.pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

std::optional<PixelBounds> boundsOfPixelsUnlike(const image::RgbaImage& image,
                                                const std::array<int, 4>& background,
                                                const std::optional<PixelBounds>& region) {
  const PixelBounds area = region.value_or(PixelBounds{0, 0, image.width - 1, image.height - 1});
  std::optional<PixelBounds> result;
  for (int y = area.top; y <= area.bottom; ++y) {
    for (int x = area.left; x <= area.right; ++x) {
      if (pixelAt(image, x, y) == background) {
        continue;
      }
      if (!result) {
        result = PixelBounds{x, y, x, y};
      } else {
        result->left = std::min(result->left, x);
        result->right = std::max(result->right, x);
        result->top = std::min(result->top, y);
        result->bottom = std::max(result->bottom, y);
      }
    }
  }
  return result;
}

int countPixels(const image::RgbaImage& image,
                const std::function<bool(const std::array<int, 4>&)>& test) {
  int count = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (test(pixelAt(image, x, y)))
        ++count;
    }
  }
  return count;
}

}  // namespace orvanel::testing
