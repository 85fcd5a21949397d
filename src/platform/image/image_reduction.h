#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/image/rgba_image.h"

namespace orvanel::image {

/// The side of an image after `halvings` halvings: each halving takes half of it, rounded up, so
/// no side reaches 0.
int halvedSide(int side, int halvings);

/// Reduces an image by `halvings` halvings as its rows arrive, top row first, so that a large
/// image can be reduced while it is decoded without ever being held whole. Each pixel of the
/// result is the mean of the block of 2^halvings × 2^halvings pixels it covers (fewer at the
/// right and bottom edges); colours are weighted by their alpha, so that fully transparent
/// pixels lend the block no colour (a block that is transparent throughout keeps the plain mean).
class HalvingAccumulator {
 public:
  /// For an image of `width` × `height` pixels (both at least 1) and 0 to 30 halvings.
  HalvingAccumulator(int width, int height, int halvings);

  /// Adds the next row: `width` RGBA pixels. Rows past the image's height are ignored.
  void addRow(const std::uint8_t* row);
  /// The reduced image, once every row was added.
  RgbaImage finish();

 private:
  void emitRow();

  int width_;
  int height_;
  int shift_;
  int rowsAdded_ = 0;
  RgbaImage result_;
  // Per column of the result: the sums of red, green and blue weighted by alpha, of alpha, of
  // the plain red, green and blue, and the number of pixels.
  std::vector<std::uint64_t> sums_;
};

/// Where a decoder hands its rows: a plain function and its target, for decoders whose library
/// reports errors by longjmp (the frames calling into such a library hold nothing with a
/// destructor).
struct RowSink {
  void (*add)(void* target, const std::uint8_t* row) = nullptr;
  void* target = nullptr;
};

/// Collects a decoded image's rows, top row first, reduced by `halvings` halvings as they arrive
/// (see HalvingAccumulator) or, for none, copied as they are.
class ReducedRows {
 public:
  /// For rows of `width` RGBA pixels, `height` of them (both at least 1).
  ReducedRows(int width, int height, int halvings);

  /// Adds the next row. Rows past the image's height are ignored.
  void add(const std::uint8_t* row);
  /// A sink that adds each row it is handed here.
  RowSink sink();
  /// The image, once every row was added.
  RgbaImage finish();

 private:
  std::optional<HalvingAccumulator> accumulator_;
  RgbaImage image_;
  int rowsAdded_ = 0;
};

/// The image reduced by `halvings` halvings (see HalvingAccumulator); 0 gives a copy.
RgbaImage halveImage(const RgbaImage& image, int halvings);

}  // namespace orvanel::image
