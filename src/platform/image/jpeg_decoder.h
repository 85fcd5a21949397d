#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/image/image_reduction_plan.h"
#include "platform/image/rgba_image.h"

namespace orvanel::image {

/// The most scans a JPEG may have. Encoders write at most a few dozen (progressive JPEGs about
/// ten); every scan of a progressive JPEG makes the decoder pass over the whole image again.
inline constexpr int kMaximumJpegScans = 100;

/// The most memory libjpeg may take for one image: the coefficients a progressive JPEG keeps
/// until its last scan (two bytes for each of 64 per block), for the largest image allowed with
/// four full-size components, and a little for the rest. More is refused, never swapped to disk.
inline constexpr std::size_t kMaximumJpegDecoderBytes =
    std::size_t{8} * 8192 * 8192 + (std::size_t{32} << 20);

/// What a JPEG's header declares.
struct JpegHeader {
  ImageSize size;
  /// Its 8 x 8 blocks, over all its components (each coded in at least one bit).
  std::uint64_t blocks = 0;
  bool multipleScans = false;

  /// The DCT coefficients libjpeg holds for the whole image before it hands over a row: every
  /// coefficient of every block for a JPEG of several scans (a progressive one), none for a JPEG
  /// of one scan, which is decoded a row of blocks at a time.
  std::uint64_t heldCoefficients() const { return multipleScans ? 64 * blocks : 0; }
};

/// The header of a JPEG held in memory, read by libjpeg up to the first scan (its tables are
/// checked on the way). Throws ImageError (imageUndecodable) for a header libjpeg refuses, one
/// whose data ends early, arithmetic coding, or a colour space other than grey, YCbCr, RGB, CMYK
/// and YCCK.
JpegHeader readJpegHeader(std::span<const std::uint8_t> bytes);

/// As above, for the JPEG file open at `fd`, read from its start (whatever the descriptor's
/// offset) only as far as the header goes.
JpegHeader readJpegHeader(int fd);

/// Decodes a JPEG into 8-bit RGBA (opaque), reduced by `halvings` halvings: libjpeg scales it
/// while decoding by up to three (to 1/2, 1/4 or 1/8), rows are halved further as they arrive
/// (see HalvingAccumulator), so the result has the planned size and the whole image is never
/// held. `declared` is the size its header was read to declare. Refuses, with ImageError
/// (imageUndecodable), data that ends early or whose entropy-coded segments run short, more than
/// kMaximumJpegScans scans and decoding that would take more than kMaximumJpegDecoderBytes.
/// Throws RenderCancelledError when cancellation is requested while it decodes (checked for
/// each row of blocks), std::bad_alloc.
RgbaImage decodeJpeg(std::span<const std::uint8_t> bytes, ImageSize declared, int halvings);

/// The number of scans (start-of-scan markers) of a JPEG, counted by walking its markers and
/// skipping entropy-coded data; 0 for bytes that are not a JPEG.
int jpegScanCount(std::span<const std::uint8_t> bytes);

}  // namespace orvanel::image
