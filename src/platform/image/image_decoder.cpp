#include "platform/image/image_decoder.h"

#include <utility>

#include "platform/image/image_error.h"
#include "platform/image/png_row_reader.h"
#include "platform/image/stb_image_reader.h"

namespace orvanel::image {
namespace {

RgbaImage decodePixels(std::span<const std::uint8_t> bytes, const ImageHeader& header,
                       int halvings) {
  switch (header.format) {
    case ImageFormat::jpeg:
      return decodeJpeg(bytes, header.size, halvings);
    case ImageFormat::png:
      // libpng hands the rows over one at a time, so a PNG is reduced as it is decoded and never
      // held whole.
      return readPngRows(bytes, header.size, halvings);
    case ImageFormat::tga:
    case ImageFormat::bmp:
      break;
  }
  return decodeWithStb(bytes, header.size, halvings);
}

}  // namespace

RgbaImage decodeImage(std::span<const std::uint8_t> bytes, const ImageHeader& planned,
                      int maximumSide, int halvings) {
  const ImageHeader header = readImageHeader(bytes, maximumSide);
  if (header != planned) {
    throw ImageError::headerChanged();
  }
  return decodePixels(bytes, header, halvings);
}

RgbaImage decodeImage(std::span<const std::uint8_t> bytes, int maximumSide, int halvings) {
  return decodePixels(bytes, readImageHeader(bytes, maximumSide), halvings);
}

}  // namespace orvanel::image
