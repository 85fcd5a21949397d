#include "render/contact_sheet_geometry.h"

#include <algorithm>
#include <cmath>

namespace orvanel::ContactSheetGeometry {

namespace {

constexpr double kGutterShare = 0.015;
constexpr double kSmallestGutter = 8;
constexpr double kLargestGutter = 24;
constexpr double kGutterCellShare = 0.35;

}  // namespace

double gutter(double width, double height, int columns, int rows) {
  const double base = std::floor(std::min(width, height) * kGutterShare);
  double g = base < kSmallestGutter ? kSmallestGutter : std::min(base, kLargestGutter);
  const double columnDivisor = std::max(static_cast<double>(columns) + 1, 1.0);
  const double rowDivisor = std::max(static_cast<double>(rows) + 1, 1.0);
  // Divide first, then scale: the order decides the last bit (60 / 7 × 0.35 < 3).
  g = std::min(
      {g, width / columnDivisor * kGutterCellShare, height / rowDivisor * kGutterCellShare});
  const double whole = std::floor(g);
  return whole < 0 ? 0 : whole;
}

std::vector<image::CanvasRect> frames(int viewCount, int columns, int rows, double width,
                                      double height) {
  std::vector<image::CanvasRect> result;
  if (viewCount <= 0 || columns <= 0 || rows <= 0) {
    return result;
  }
  const double g = gutter(width, height, columns, rows);
  const double tileWidth = std::max(std::floor((width - g * (columns + 1)) / columns), 1.0);
  const double tileHeight = std::max(std::floor((height - g * (rows + 1)) / rows), 1.0);
  result.reserve(static_cast<std::size_t>(viewCount));
  for (int i = 0; i < viewCount; ++i) {
    const int row = i / columns;
    const int column = i % columns;
    const double x = g + (g + tileWidth) * column;
    const double y = height - g - tileHeight * (row + 1) - g * row;
    result.push_back({static_cast<int>(x), static_cast<int>(y), static_cast<int>(tileWidth),
                      static_cast<int>(tileHeight)});
  }
  return result;
}

std::vector<image::CanvasRect> frames(ModelRenderLayout layout, ContactSheetArrangement arrangement,
                                      double width, double height) {
  const LayoutShape shape =
      arrangement == ContactSheetArrangement::grid ? gridShape(layout) : stripShape(layout);
  return frames(static_cast<int>(views(layout).size()), static_cast<int>(shape.columns),
                static_cast<int>(shape.rows), width, height);
}

}  // namespace orvanel::ContactSheetGeometry
