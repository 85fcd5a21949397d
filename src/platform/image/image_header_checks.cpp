#include "platform/image/image_header_checks.h"

#include <algorithm>
#include <string>

#include "platform/image/image_error.h"

namespace orvanel::image {
namespace {

std::uint64_t byteAt(std::span<const std::uint8_t> bytes, std::size_t at) {
  return at < bytes.size() ? bytes[at] : 0;
}

std::uint64_t littleEndian16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return byteAt(bytes, at) | byteAt(bytes, at + 1) << 8;
}

std::uint64_t littleEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return littleEndian16(bytes, at) | littleEndian16(bytes, at + 2) << 16;
}

std::uint64_t bigEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return byteAt(bytes, at) << 24 | byteAt(bytes, at + 1) << 16 | byteAt(bytes, at + 2) << 8 |
         byteAt(bytes, at + 3);
}

bool chunkTypeIs(std::span<const std::uint8_t> bytes, std::size_t at, const char* type) {
  for (std::size_t i = 0; i < 4; ++i) {
    if (byteAt(bytes, at + i) != static_cast<std::uint8_t>(type[i])) {
      return false;
    }
  }
  return true;
}

// Where a PNG's header chunk starts: right after the signature.
constexpr std::size_t kPngHeaderChunk = 8;

// Whether `depth` bits per sample is allowed for the PNG colour type `colour`.
bool pngDepthAllowed(std::uint64_t colour, std::uint64_t depth) {
  switch (colour) {
    case 0:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

// The bits of one pixel as a PNG stores it, from its header chunk; 1 when there is none to read.
std::uint64_t pngBitsPerPixel(std::span<const std::uint8_t> header) {
  const std::size_t chunk = kPngHeaderChunk;
  if (!chunkTypeIs(header, chunk + 4, "IHDR")) {
    return 1;
  }
  const std::uint64_t depth = byteAt(header, chunk + 16);
  switch (byteAt(header, chunk + 17)) {
    case 2:
      return depth * 3;
    case 4:
      return depth * 2;
    case 6:
      return depth * 4;
    default:
      return std::max<std::uint64_t>(depth, 1);  // grey, palette indices
  }
}

// The most pixels a TGA of `fileBytes` bytes can hold.
std::uint64_t tgaPixelCapacity(std::span<const std::uint8_t> header, std::uint64_t fileBytes) {
  const std::uint64_t idLength = byteAt(header, 0);
  const bool colourMapped = byteAt(header, 1) == 1;
  const bool runLengthEncoded = byteAt(header, 2) >= 8;
  const std::uint64_t mapEntries = littleEndian16(header, 5);
  const std::uint64_t mapEntryBytes = (byteAt(header, 7) + 7) / 8;
  const std::uint64_t pixelBytes = std::max<std::uint64_t>((byteAt(header, 16) + 7) / 8, 1);
  const std::uint64_t before = 18 + idLength + (colourMapped ? mapEntries * mapEntryBytes : 0);
  const std::uint64_t data = fileBytes > before ? fileBytes - before : 0;
  if (runLengthEncoded) {
    // A packet of one count byte and one pixel repeats it at most 128 times.
    return 128 * ((data + pixelBytes) / (1 + pixelBytes));
  }
  return data / pixelBytes;
}

// The fewest bytes a BMP of `size` takes, up to the last byte of its last row.
std::uint64_t bmpBytesNeeded(std::span<const std::uint8_t> header, ImageSize size) {
  const std::uint64_t dataOffset = littleEndian32(header, 10);
  const std::uint64_t headerBytes = littleEndian32(header, 14);
  const std::uint64_t bitsPerPixel =
      headerBytes == 12 ? littleEndian16(header, 24) : littleEndian16(header, 28);
  const auto width = static_cast<std::uint64_t>(size.width);
  const auto height = static_cast<std::uint64_t>(size.height);
  const std::uint64_t rowBytes = (width * bitsPerPixel + 7) / 8;
  const std::uint64_t stride = (rowBytes + 3) / 4 * 4;
  return std::max(dataOffset, 14 + headerBytes) + stride * (height - 1) + rowBytes;
}

}  // namespace

ImageSize readPngSize(std::span<const std::uint8_t> header) {
  if (chunkTypeIs(header, kPngHeaderChunk + 4, "CgBI")) {
    throw ImageError::imageUndecodable("Apple's CgBI variant of PNG is not supported");
  }
  const std::size_t chunk = kPngHeaderChunk;
  const std::uint64_t width = bigEndian32(header, chunk + 8);
  const std::uint64_t height = bigEndian32(header, chunk + 12);
  if (header.size() < chunk + 8 + 13 || bigEndian32(header, chunk) != 13 ||
      !chunkTypeIs(header, chunk + 4, "IHDR") ||
      !pngDepthAllowed(byteAt(header, chunk + 17), byteAt(header, chunk + 16)) ||
      byteAt(header, chunk + 18) != 0 || byteAt(header, chunk + 19) != 0 ||
      byteAt(header, chunk + 20) > 1) {
    throw ImageError::imageUndecodable("the PNG has no valid header chunk");
  }
  // Sides past 2^31 - 1 are invalid in PNG; they are refused as too large.
  const auto side = [](std::uint64_t value) {
    return static_cast<int>(std::min<std::uint64_t>(value, 0x7FFFFFFF));
  };
  return {side(width), side(height)};
}

void checkDataHoldsPixels(ImageFormat format, std::span<const std::uint8_t> header,
                          std::uint64_t fileBytes, ImageSize size, std::uint64_t jpegBlocks) {
  const std::uint64_t pixels = size.pixelCount();
  bool holds = true;
  switch (format) {
    case ImageFormat::png: {
      const std::uint64_t dataBytes = (pixels * pngBitsPerPixel(header) + 7) / 8;
      holds = dataBytes / kDeflateExpansionLimit <= fileBytes;
      break;
    }
    case ImageFormat::tga:
      holds = pixels <= tgaPixelCapacity(header, fileBytes);
      break;
    case ImageFormat::bmp:
      holds = bmpBytesNeeded(header, size) <= fileBytes;
      break;
    case ImageFormat::jpeg:
      holds = jpegBlocks / 8 <= fileBytes;
      break;
  }
  if (!holds) {
    throw ImageError::imageUndecodable("the image's " + std::to_string(fileBytes) +
                                       " bytes cannot hold the " + std::to_string(size.width) +
                                       " x " + std::to_string(size.height) +
                                       " pixels its header declares");
  }
}

std::uint64_t decodeWork(ImageFormat format, std::span<const std::uint8_t> header, ImageSize size,
                         std::uint64_t heldCoefficients) {
  const std::uint64_t pixels = size.pixelCount();
  // Four bytes a pixel held as RGBA, two a DCT coefficient.
  const std::uint64_t heldWhole = 5 * pixels;
  switch (format) {
    case ImageFormat::png: {
      const bool interlaced = byteAt(header, kPngHeaderChunk + 8 + 12) != 0;
      return interlaced ? heldWhole : pixels;
    }
    case ImageFormat::jpeg:
      return pixels + 2 * heldCoefficients;
    case ImageFormat::tga:
    case ImageFormat::bmp:
      break;
  }
  return heldWhole;
}

}  // namespace orvanel::image
