#include "platform/image/png_row_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "platform/image/image_error.h"
#include "platform/image/image_reduction.h"
#include "platform/process/process_cancellation.h"

namespace orvanel::image {
namespace {

// libpng reports errors by longjmp: the steps below keep everything they own outside the frame
// that calls setjmp, so only plain data lives between setjmp and the libpng calls.
struct ReadState {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  std::size_t offset = 0;
  // libpng's reason for the last error.
  char failure[160] = {};
};

void readBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
  if (count > state->size - state->offset) {
    png_error(png, "the data ends early");
  }
  std::memcpy(out, state->bytes + state->offset, count);
  state->offset += count;
}

void stopOnError(png_structp png, png_const_charp message) {
  auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
  std::snprintf(state->failure, sizeof state->failure, "%s", message != nullptr ? message : "");
  png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// Owns libpng's read structures.
class PngRead {
 public:
  explicit PngRead(ReadState& state)
      : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, stopOnError, ignoreWarning)) {
    if (png_ != nullptr) {
      info_ = png_create_info_struct(png_);
      png_set_read_fn(png_, &state, readBytes);
    }
  }
  ~PngRead() { png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr); }
  PngRead(const PngRead&) = delete;
  PngRead& operator=(const PngRead&) = delete;

  bool valid() const { return png_ != nullptr && info_ != nullptr; }
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

// Reads the header and sets up the expansion to 8-bit RGBA. False when libpng failed or the
// image is not `declared` in size (the reason is in the state's failure); `passes` receives the
// number of interlace passes.
bool readHeader(png_structp png, png_infop info, ImageSize declared, int* passes) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  png_set_user_limits(png, static_cast<png_uint_32>(declared.width),
                      static_cast<png_uint_32>(declared.height));
  // Damaged checksums do not make the data unusable (decoders that do not check them read such
  // files as they are).
  png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#ifdef PNG_IGNORE_ADLER32
  png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
  png_read_info(png, info);
  if (png_get_image_width(png, info) != static_cast<png_uint_32>(declared.width) ||
      png_get_image_height(png, info) != static_cast<png_uint_32>(declared.height)) {
    png_error(png, "the decoded size differs from the header");
  }
  const int colorType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    png_set_palette_to_rgb(png);
  }
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
    png_set_expand_gray_1_2_4_to_8(png);
  }
  const bool transparencyKey = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (transparencyKey) {
    png_set_tRNS_to_alpha(png);
  }
  if (bitDepth == 16) {
    png_set_strip_16(png);
  }
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png);
  }
  if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !transparencyKey) {
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  *passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<std::size_t>(declared.width) * 4) {
    png_error(png, "libpng gave rows of another length");
  }
  return true;
}

// How often, in rows, a long decode checks whether it was asked to stop.
constexpr int kRowsBetweenCancellationChecks = 64;

// Reads the rows of a non-interlaced image one by one into `row` and hands each to `sink`.
// False when libpng failed, or (with `cancelled` set) when cancellation was requested.
bool readRows(png_structp png, int height, std::uint8_t* row, RowSink sink, bool* cancelled) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  for (int y = 0; y < height; ++y) {
    if (y % kRowsBetweenCancellationChecks == 0 && isProcessCancellationRequested()) {
      *cancelled = true;
      return false;
    }
    png_read_row(png, row, nullptr);
    sink.add(sink.target, row);
  }
  return true;
}

// Reads an interlaced image whole into `rows`.
bool readImage(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  png_read_image(png, rows);
  return true;
}

}  // namespace

RgbaImage readPngRows(std::span<const std::uint8_t> bytes, ImageSize declared, int halvings) {
  ReadState state{bytes.data(), bytes.size(), 0};
  PngRead png(state);
  if (!png.valid()) {
    throw std::bad_alloc();
  }
  const auto refuse = [&] {
    return ImageError::imageUndecodable(state.failure[0] != '\0' ? state.failure
                                                                 : "libpng could not read it");
  };
  int passes = 1;
  if (!readHeader(png.png(), png.info(), declared, &passes)) {
    throw refuse();
  }
  if (passes == 1) {
    ReducedRows rows(declared.width, declared.height, halvings);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(declared.width) * 4);
    bool cancelled = false;
    if (!readRows(png.png(), declared.height, row.data(), rows.sink(), &cancelled)) {
      if (cancelled) {
        throw RenderCancelledError();
      }
      throw refuse();
    }
    return rows.finish();
  }
  // An interlaced image's passes fill its rows in: it is decoded whole, straight into place.
  RgbaImage image(declared.width, declared.height);
  std::vector<png_bytep> rows(static_cast<std::size_t>(declared.height));
  for (int y = 0; y < declared.height; ++y) {
    rows[static_cast<std::size_t>(y)] = image.pixel(0, y);
  }
  if (!readImage(png.png(), rows.data())) {
    throw refuse();
  }
  return halvings > 0 ? halveImage(image, halvings) : std::move(image);
}

}  // namespace orvanel::image
