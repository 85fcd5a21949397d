#include "platform/image/image_header.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/image/image_error.h"
#include "platform/image/image_header_checks.h"
#include "platform/image/jpeg_decoder.h"
#include "platform/image/stb_image_reader.h"

namespace orvanel::image {
namespace {

// The header of every format but JPEG lies within its file's first bytes (a BMP's, the longest,
// takes 150; a PNG's header chunk follows its signature).
constexpr std::size_t kHeaderPrefixBytes = 256;

// The format by the file's first bytes; TGA, which has no signature, is what is left.
ImageFormat formatOf(std::span<const std::uint8_t> start) {
  static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (start.size() >= sizeof(kPng) && std::equal(std::begin(kPng), std::end(kPng), start.begin())) {
    return ImageFormat::png;
  }
  if (start.size() >= 3 && start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF) {
    return ImageFormat::jpeg;
  }
  if (start.size() >= 2 && start[0] == 'B' && start[1] == 'M') {
    return ImageFormat::bmp;
  }
  return ImageFormat::tga;
}

// The size the header of a PNG, TGA or BMP declares, from the file's first bytes.
ImageSize readSize(ImageFormat format, std::span<const std::uint8_t> start) {
  return format == ImageFormat::png ? readPngSize(start) : readStbImageSize(start);
}

// The header's size, checked against the limits.
ImageSize checkedSize(ImageSize size, int maximumSide) {
  if (size.width < 1 || size.height < 1) {
    throw ImageError::imageUndecodable("the image has no pixels");
  }
  if (size.width > maximumSide || size.height > maximumSide) {
    throw ImageError::imageTooLarge(size.width, size.height, maximumSide);
  }
  if (size.pixelCount() > kMaximumImagePixels) {
    throw ImageError::imageHasTooManyPixels(size.width, size.height, kMaximumImagePixels);
  }
  return size;
}

// The header of an image of `format` whose size (and blocks and scans, for a JPEG; none for
// other formats) were read as `declared`, checked against the limits and against the file of
// `fileBytes` bytes that starts with `start`.
ImageHeader checked(ImageFormat format, const JpegHeader& declared,
                    std::span<const std::uint8_t> start, std::uint64_t fileBytes, int maximumSide) {
  const ImageSize size = checkedSize(declared.size, maximumSide);
  checkDataHoldsPixels(format, start, fileBytes, size, declared.blocks);
  return {format, size, decodeWork(format, start, size, declared.heldCoefficients())};
}

std::vector<std::uint8_t> readPrefix(int fd, std::size_t count) {
  std::vector<std::uint8_t> prefix(count);
  std::size_t have = 0;
  while (have < count) {
    const ssize_t got = ::pread(fd, prefix.data() + have, count - have, static_cast<off_t>(have));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    have += static_cast<std::size_t>(got);
  }
  prefix.resize(have);
  return prefix;
}

}  // namespace

ImageHeader readImageHeader(std::span<const std::uint8_t> bytes, int maximumSide) {
  if (bytes.empty()) {
    throw ImageError::imageUndecodable("no data");
  }
  const ImageFormat format = formatOf(bytes);
  const JpegHeader declared =
      format == ImageFormat::jpeg
          ? readJpegHeader(bytes)
          : JpegHeader{readSize(format, bytes.first(std::min(bytes.size(), kHeaderPrefixBytes)))};
  const ImageHeader header = checked(format, declared, bytes, bytes.size(), maximumSide);
  if (format == ImageFormat::jpeg && jpegScanCount(bytes) > kMaximumJpegScans) {
    throw ImageError::imageUndecodable("the JPEG has more than " +
                                       std::to_string(kMaximumJpegScans) + " scans");
  }
  return header;
}

ImageHeader readImageHeader(int fd, int maximumSide) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    throw ImageError::imageUndecodable("the file could not be examined");
  }
  const std::vector<std::uint8_t> prefix = readPrefix(fd, kHeaderPrefixBytes);
  if (prefix.empty()) {
    throw ImageError::imageUndecodable("no data");
  }
  const ImageFormat format = formatOf(prefix);
  const JpegHeader declared =
      format == ImageFormat::jpeg ? readJpegHeader(fd) : JpegHeader{readSize(format, prefix)};
  return checked(format, declared, prefix,
                 static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0)), maximumSide);
}

}  // namespace orvanel::image
