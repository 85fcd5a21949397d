#include "platform/image/image_reduction.h"

#include <algorithm>
#include <cstring>

namespace orvanel::image {
namespace {

constexpr std::size_t kSumsPerColumn = 8;

std::uint8_t mean(std::uint64_t sum, std::uint64_t count) {
  return static_cast<std::uint8_t>((sum + count / 2) / count);
}

}  // namespace

int halvedSide(int side, int halvings) {
  const std::int64_t block = std::int64_t{1} << std::clamp(halvings, 0, 30);
  return static_cast<int>((side + block - 1) / block);
}

HalvingAccumulator::HalvingAccumulator(int width, int height, int halvings)
    : width_(width),
      height_(height),
      shift_(std::clamp(halvings, 0, 30)),
      result_(halvedSide(width, halvings), halvedSide(height, halvings)),
      sums_(static_cast<std::size_t>(result_.width) * kSumsPerColumn, 0) {}

void HalvingAccumulator::addRow(const std::uint8_t* row) {
  if (rowsAdded_ >= height_) {
    return;
  }
  for (int x = 0; x < width_; ++x) {
    const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
    std::uint64_t* sum = &sums_[static_cast<std::size_t>(x >> shift_) * kSumsPerColumn];
    const std::uint64_t alpha = p[3];
    sum[0] += p[0] * alpha;
    sum[1] += p[1] * alpha;
    sum[2] += p[2] * alpha;
    sum[3] += alpha;
    sum[4] += p[0];
    sum[5] += p[1];
    sum[6] += p[2];
    sum[7] += 1;
  }
  ++rowsAdded_;
  if ((rowsAdded_ & ((1 << shift_) - 1)) == 0 || rowsAdded_ == height_) {
    emitRow();
  }
}

void HalvingAccumulator::emitRow() {
  const int y = (rowsAdded_ - 1) >> shift_;
  for (int x = 0; x < result_.width; ++x) {
    std::uint64_t* sum = &sums_[static_cast<std::size_t>(x) * kSumsPerColumn];
    std::uint8_t* out = result_.pixel(x, y);
    const std::uint64_t count = sum[7];
    if (sum[3] > 0) {
      for (int c = 0; c < 3; ++c) {
        out[c] = mean(sum[c], sum[3]);
      }
    } else {
      for (int c = 0; c < 3; ++c) {
        out[c] = mean(sum[4 + c], count);
      }
    }
    out[3] = mean(sum[3], count);
    std::fill_n(sum, kSumsPerColumn, 0);
  }
}

RgbaImage HalvingAccumulator::finish() {
  return std::move(result_);
}

ReducedRows::ReducedRows(int width, int height, int halvings) {
  if (halvings > 0) {
    accumulator_.emplace(width, height, halvings);
  } else {
    image_ = RgbaImage(width, height);
  }
}

void ReducedRows::add(const std::uint8_t* row) {
  if (accumulator_) {
    accumulator_->addRow(row);
  } else if (rowsAdded_ < image_.height) {
    std::memcpy(image_.pixel(0, rowsAdded_), row, static_cast<std::size_t>(image_.width) * 4);
    ++rowsAdded_;
  }
}

RowSink ReducedRows::sink() {
  return {
      [](void* target, const std::uint8_t* row) { static_cast<ReducedRows*>(target)->add(row); },
      this};
}

RgbaImage ReducedRows::finish() {
  return accumulator_ ? accumulator_->finish() : std::move(image_);
}

RgbaImage halveImage(const RgbaImage& image, int halvings) {
  if (halvings <= 0 || image.empty()) {
    return image;
  }
  HalvingAccumulator accumulator(image.width, image.height, halvings);
  for (int y = 0; y < image.height; ++y) {
    accumulator.addRow(image.pixel(0, y));
  }
  return accumulator.finish();
}

}  // namespace orvanel::image
