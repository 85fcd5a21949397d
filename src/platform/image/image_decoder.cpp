#include "platform/image/image_decoder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "platform/image/image_error.h"
#include "platform/image/image_reduction.h"
#include "platform/image/png_row_reader.h"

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

// The header's size, checked against the limits.
ImageSize checkedSize(int width, int height, int maximumSide) {
  if (width < 1 || height < 1) {
    throw ImageError::imageUndecodable("the image has no pixels");
  }
  if (width > maximumSide || height > maximumSide) {
    throw ImageError::imageTooLarge(width, height, maximumSide);
  }
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) >
      kMaximumImagePixels) {
    throw ImageError::imageHasTooManyPixels(width, height, kMaximumImagePixels);
  }
  return {width, height};
}

// stb_image reads a header from a file through these: from the file's start, by pread, so that
// only the bytes the header takes are read.
struct FileCursor {
  int fd = -1;
  off_t offset = 0;
  bool atEnd = false;
};

int readFromFile(void* user, char* data, int size) {
  auto* cursor = static_cast<FileCursor*>(user);
  ssize_t got = 0;
  do {
    got = ::pread(cursor->fd, data, static_cast<std::size_t>(std::max(size, 0)), cursor->offset);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    cursor->atEnd = true;
    return 0;
  }
  cursor->offset += got;
  return static_cast<int>(got);
}

void skipInFile(void* user, int count) {
  auto* cursor = static_cast<FileCursor*>(user);
  cursor->offset = std::max<off_t>(0, cursor->offset + count);
}

int fileAtEnd(void* user) {
  return static_cast<FileCursor*>(user)->atEnd ? 1 : 0;
}

bool isPng(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return bytes.size() >= sizeof(kSignature) &&
         std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin());
}

// The pixels stb_image decodes, as RGBA reduced by `halvings`.
RgbaImage decodeWithStb(std::span<const std::uint8_t> bytes, ImageSize declared, int halvings) {
  int width = 0;
  int height = 0;
  int components = 0;
  std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_memory(
      bytes.data(), static_cast<int>(bytes.size()), &width, &height, &components, 4));
  if (!pixels) {
    throw ImageError::imageUndecodable(failureReason());
  }
  // The header read before and the full decode agree for well-formed files; a file whose decode
  // disagrees is refused, so the limits always hold.
  if (width != declared.width || height != declared.height) {
    throw ImageError::imageUndecodable("the decoded size differs from the header");
  }
  if (halvings > 0) {
    HalvingAccumulator accumulator(width, height, halvings);
    for (int y = 0; y < height; ++y) {
      accumulator.addRow(pixels.get() + static_cast<std::size_t>(y) * width * 4);
    }
    return accumulator.finish();
  }
  RgbaImage image(width, height);
  std::memcpy(image.pixels.data(), pixels.get(), image.pixels.size());
  return image;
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

ImageSize readImageSize(std::span<const std::uint8_t> bytes, int maximumSide) {
  if (bytes.empty()) {
    throw ImageError::imageUndecodable("no data");
  }
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    throw ImageError::imageUndecodable("the data is too large");
  }
  int width = 0;
  int height = 0;
  int components = 0;
  if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                             &components)) {
    throw ImageError::imageUndecodable(failureReason());
  }
  const ImageSize size = checkedSize(width, height, maximumSide);
  if (jpegScanCount(bytes) > kMaximumJpegScans) {
    throw ImageError::imageUndecodable("the JPEG has more than " +
                                       std::to_string(kMaximumJpegScans) + " scans");
  }
  return size;
}

ImageSize readImageSize(int fd, int maximumSide) {
  FileCursor cursor{fd};
  const stbi_io_callbacks callbacks{readFromFile, skipInFile, fileAtEnd};
  int width = 0;
  int height = 0;
  int components = 0;
  if (!stbi_info_from_callbacks(&callbacks, &cursor, &width, &height, &components)) {
    throw ImageError::imageUndecodable(cursor.offset == 0 ? "no data" : failureReason());
  }
  return checkedSize(width, height, maximumSide);
}

RgbaImage decodeImage(std::span<const std::uint8_t> bytes, int maximumSide, int halvings) {
  const ImageSize declared = readImageSize(bytes, maximumSide);
  if (isPng(bytes)) {
    // libpng hands the rows over one at a time, so a PNG is reduced as it is decoded and never
    // held whole; a file libpng refuses (a damaged checksum, an Apple-specific chunk) is left to
    // stb_image, which reads more leniently.
    if (std::optional<RgbaImage> image = readPngRows(bytes, declared, halvings)) {
      return std::move(*image);
    }
  }
  return decodeWithStb(bytes, declared, halvings);
}

}  // namespace orvanel::image
