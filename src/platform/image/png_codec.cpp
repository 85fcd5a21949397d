/*
 * Encodes RGBA images to PNG bytes in memory and decodes PNG bytes back to RGBA. For encoding,
 * libpng gets row pointers into the image and a write callback that appends to an output vector
 * reached through EncodeState. That state also carries the text recordError stores before it jumps
 * back to encodeInto. Decoding uses libpng's simplified png_image interface: it reads the header,
 * checks the size limit, then reads the pixels straight into the result.
 */
#include "platform/image/png_codec.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <string>

#include "platform/image/image_error.h"

namespace orvanel::image {
namespace {

// libpng reports errors by longjmp; the encoder therefore keeps everything it owns outside the
// frame that calls setjmp, and only plain data lives between setjmp and the libpng calls.
struct EncodeState {
  std::vector<std::uint8_t>* output = nullptr;
  char message[256] = {};
};

void writeBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<EncodeState*>(png_get_io_ptr(png));
  state->output->insert(state->output->end(), data, data + length);
}

void flushNothing(png_structp) {}

// Byte 255 of the zero-initialised message is never written, so the copied text always ends in a
// terminator; png_longjmp lands at encodeInto's setjmp.
void recordError(png_structp png, png_const_charp message) {
  auto* state = static_cast<EncodeState*>(png_get_error_ptr(png));
  std::strncpy(state->message, message ? message : "unknown error", sizeof(state->message) - 1);
  png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// Returns false when libpng failed; the reason is in state.message.
bool encodeInto(const RgbaImage& image, EncodeState& state, png_bytep* rows) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, recordError, ignoreWarning);
  if (png == nullptr) {
    std::strncpy(state.message, "out of memory", sizeof(state.message) - 1);
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::strncpy(state.message, "out of memory", sizeof(state.message) - 1);
    return false;
  }
  // Every later libpng error returns here through recordError, and both structures are freed on
  // this path as on success.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &state, writeBytes, flushNothing);
  // Level 1 with the "sub" filter encodes a 1024 x 1024 render in a few tens of milliseconds
  // while still shrinking flat backgrounds well.
  png_set_compression_level(png, Z_BEST_SPEED);
  png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::vector<std::uint8_t> encodePng(const RgbaImage& image) {
  if (image.empty() ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    throw ImageError::pngEncodingFailed(
        "the image is empty or its pixel buffer has the wrong size");
  }
  std::vector<std::uint8_t> output;
  // Starts at a quarter of the raw size plus 1024: a 1024 x 1024 render, 4 MiB raw, begins with 1
  // MiB plus 1 KiB, and the vector grows past that as needed.
  output.reserve(image.pixels.size() / 4 + 1024);
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    // libpng's row type is non-const, but writing only reads the rows.
    rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(image.pixel(0, y));
  }
  EncodeState state;
  state.output = &output;
  if (!encodeInto(image, state, rows.data())) {
    throw ImageError::pngEncodingFailed(state.message);
  }
  return output;
}

RgbaImage decodePng(std::span<const std::uint8_t> bytes) {
  png_image png;
  std::memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    const std::string reason = png.message;
    png_image_free(&png);
    throw ImageError::pngDecodingFailed(reason);
  }
  // Asking for RGBA after the header is read makes libpng convert any colour type and bit depth to
  // 8-bit RGBA when it finishes.
  png.format = PNG_FORMAT_RGBA;
  if (png.width > 65535 || png.height > 65535) {
    png_image_free(&png);
    throw ImageError::pngDecodingFailed("the image is too large");
  }
  RgbaImage image(static_cast<int>(png.width), static_cast<int>(png.height));
  // A row stride of 0 means rows packed at width * 4 bytes, matching the buffer.
  if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
    const std::string reason = png.message;
    png_image_free(&png);
    throw ImageError::pngDecodingFailed(reason);
  }
  return image;
}

}  // namespace orvanel::image
