#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/image/rgba_image.h"

namespace orvanel::testing {

/// How a test JPEG is written.
struct JpegEncoding {
  int quality = 95;
  /// A progressive JPEG of libjpeg's usual scans.
  bool progressive = false;
  /// One grey component instead of YCbCr.
  bool grey = false;
  /// Written as Adobe CMYK, inverted as Adobe's encoders store it: the image's red, green, blue
  /// and alpha bytes as the stored cyan, magenta, yellow and black, so that it decodes to its
  /// colours times its alpha.
  bool cmyk = false;
  /// Bytes of an APP1 segment written before the frame header (none for 0).
  std::size_t applicationBytes = 0;
  /// Arithmetic coding in place of Huffman codes.
  bool arithmetic = false;
};

/// The image (its alpha dropped) written as a JPEG by libjpeg.
std::vector<std::uint8_t> encodeJpeg(const image::RgbaImage& image,
                                     const JpegEncoding& encoding = {});

/// A progressive JPEG of `side` x `side` grey pixels whose few hundred bytes hold only AC scans
/// (no DC scan), each one end-of-band run over all its blocks: data that decodes to far more
/// pixels than a JPEG's bytes can hold.
std::vector<std::uint8_t> jpegOfEndOfBandRuns(int side, int scans);

/// A progressive grey JPEG of `image` written in `scans` scans (at least 2 and at most 127): the
/// DC coefficients first, then the AC coefficients one band at a time, the last bands refined
/// once more when there are scans to spare.
std::vector<std::uint8_t> encodeJpegInScans(const image::RgbaImage& image, int scans);

}  // namespace orvanel::testing
