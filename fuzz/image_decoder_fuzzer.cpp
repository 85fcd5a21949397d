// libFuzzer target over the image decoder: every format it reads (PNG, JPEG, TGA, BMP). The
// header is read from memory and from a file; when it passes, the image is decoded and reduced
// by a number of halvings taken from the input's length, as a model's texture is. Any input
// must be decoded or refused with an orvanel::Error, never crash, hang or allocate without
// bound. Built and run by fuzz/run_all.sh.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <span>

#include "platform/error/error.h"
#include "platform/image/image_decoder.h"
#include "platform/image/image_header.h"
#include "scratch_file.h"

namespace {

// Smaller than a GPU's limit, so that each input decodes in milliseconds; the limits are
// checked the same way whatever the side.
constexpr int kMaximumSide = 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace image = orvanel::image;
  const std::span<const std::uint8_t> bytes(data, size);
  try {
    const image::ImageHeader header = image::readImageHeader(bytes, kMaximumSide);
    const image::RgbaImage decoded =
        image::decodeImage(bytes, header, kMaximumSide, static_cast<int>(size % 5));
    if (decoded.pixels.size() != static_cast<std::size_t>(decoded.width) * decoded.height * 4) {
      __builtin_trap();
    }
  } catch (const orvanel::Error&) {
  }
  const std::filesystem::path path = orvanel::fuzz::writeScratchFile("input.image", data, size);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    try {
      (void)image::readImageHeader(fd, kMaximumSide);
    } catch (const orvanel::Error&) {
    }
    ::close(fd);
  }
  return 0;
}
