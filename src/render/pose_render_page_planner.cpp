/*
 * Plans where every view of every explicit pose is drawn. Each pose becomes a block of tiles, in
 * the layout's grid shape or with all views in one row, and blocks are placed on a page left to
 * right, then top to bottom. makePlan keeps the requested tile size and spreads the poses over as
 * many pages as needed, using the page grid that holds the most blocks within the side and pixel
 * limits. makeSinglePNGPlan keeps one page of the requested size and shrinks the tiles until all
 * poses fit.
 */
#include "render/pose_render_page_planner.h"

#include <cstdlib>
#include <optional>

#include "render/model_render_error.h"
#include "render/pose_render_page_plan_error.h"

namespace orvanel::PoseRenderPagePlanner {

namespace {

struct BlockShape {
  std::int64_t columns;
  std::int64_t rows;
};

// The tiles of one pose block: the layout's grid, or all views in one row for a strip.
BlockShape blockShape(ModelRenderLayout layout, ContactSheetArrangement arrangement) {
  const LayoutShape shape =
      arrangement == ContactSheetArrangement::grid ? gridShape(layout) : stripShape(layout);
  return {static_cast<std::int64_t>(shape.columns), static_cast<std::int64_t>(shape.rows)};
}

// Returns false when a times b overflows int64; out then holds a wrapped value that must not be
// used.
bool multiply(std::int64_t a, std::int64_t b, std::int64_t& out) {
  return !__builtin_mul_overflow(a, b, &out);
}

struct Packing {
  std::int64_t columns;
  std::int64_t rows;
  std::int64_t capacity;
};

// Tries every column count the side limit allows and keeps the packing with the most blocks per
// page; equal capacity goes to the page whose width and height differ least. For example, 2
// columns of 1000-wide blocks by 4 rows of 500-high blocks differ by 0.
Packing bestPacking(std::int64_t blockWidth, std::int64_t blockHeight) {
  const std::int64_t maxColumns = kMaximumRenderSide / blockWidth;
  const std::int64_t maxRows = kMaximumRenderSide / blockHeight;
  if (maxColumns < 1 || maxRows < 1) {
    throw PoseRenderPagePlanError::poseBlockTooLarge();
  }
  std::optional<Packing> best;
  std::int64_t bestSquareness = 0;
  for (std::int64_t c = 1; c <= maxColumns; ++c) {
    std::int64_t rowPixels = 0;
    // rowPixels ends as the pixel count of one row of c blocks; an overflow, or a row over the
    // pixel budget, skips this column count.
    if (!multiply(c, blockWidth, rowPixels) || !multiply(rowPixels, blockHeight, rowPixels) ||
        rowPixels < 1 || rowPixels > kMaximumRenderPixels) {
      continue;
    }
    const std::int64_t rows = std::min(kMaximumRenderPixels / rowPixels, maxRows);
    const std::int64_t capacity = c * rows;
    const std::int64_t squareness = std::llabs(c * blockWidth - rows * blockHeight);
    // Both comparisons are strict, so on a full tie the earlier packing, which has fewer columns,
    // is kept.
    if (!best || capacity > best->capacity ||
        (capacity == best->capacity && squareness < bestSquareness)) {
      best = Packing{c, rows, capacity};
      bestSquareness = squareness;
    }
  }
  if (!best) {
    throw PoseRenderPagePlanError::poseBlockTooLarge();
  }
  return *best;
}

// An overflowing poses × views product counts as too many cells.
void checkCellCount(std::size_t poseCount, std::size_t viewCount) {
  std::int64_t cells = 0;
  if (!multiply(static_cast<std::int64_t>(poseCount), static_cast<std::int64_t>(viewCount),
                cells) ||
      cells > kMaximumCells) {
    throw PoseRenderPagePlanError::tooManyCells(kMaximumCells);
  }
}

PoseRenderCell makeCell(std::span<const std::string> poseIDs, std::size_t poseIndex, int view,
                        std::span<const CameraFitViewpoint> viewpoints, std::int64_t x,
                        std::int64_t y, std::int64_t tileWidth, std::int64_t tileHeight) {
  PoseRenderCell cell;
  cell.poseIndex = static_cast<int>(poseIndex);
  cell.poseID = poseIDs[poseIndex];
  cell.viewIndex = view;
  cell.viewpoint = viewpoints[static_cast<std::size_t>(view)];
  cell.frame = RenderPixelRect{x, y, tileWidth, tileHeight};
  return cell;
}

}  // namespace

PoseRenderPagePlan makePlan(std::span<const std::string> poseIDs, ModelRenderLayout layout,
                            ContactSheetArrangement arrangement, std::int64_t tileWidth,
                            std::int64_t tileHeight) {
  const std::span<const CameraFitViewpoint> viewpoints = views(layout);
  if (poseIDs.empty()) {
    throw PoseRenderPagePlanError::noPoses();
  }
  if (tileWidth < 1 || tileHeight < 1) {
    throw PoseRenderPagePlanError::invalidTileSize();
  }
  // The order of the checks decides which error a request that breaks several limits gets: first
  // no poses, then tile size, cell count, block size and page count.
  checkCellCount(poseIDs.size(), viewpoints.size());

  const BlockShape block = blockShape(layout, arrangement);
  std::int64_t blockWidth = 0;
  std::int64_t blockHeight = 0;
  std::int64_t blockPixels = 0;
  // A block must fit one page on each side and in pixels: a 3 by 2 grid of 512×512 tiles is
  // 1536×1024, or 1,572,864 pixels.
  if (!multiply(block.columns, tileWidth, blockWidth) ||
      !multiply(block.rows, tileHeight, blockHeight) || blockWidth > kMaximumRenderSide ||
      blockHeight > kMaximumRenderSide || !multiply(blockWidth, blockHeight, blockPixels) ||
      blockPixels > kMaximumRenderPixels) {
    throw PoseRenderPagePlanError::poseBlockTooLarge();
  }
  const Packing packing = bestPacking(blockWidth, blockHeight);
  const auto poseCount = static_cast<std::int64_t>(poseIDs.size());
  // Rounds up: 10 poses with a capacity of 4 give 3 pages.
  const std::int64_t pageCount = (poseCount + packing.capacity - 1) / packing.capacity;
  if (pageCount > kMaximumPages) {
    throw PoseRenderPagePlanError::tooManyPages(kMaximumPages);
  }

  PoseRenderPagePlan plan;
  plan.tileWidth = static_cast<int>(tileWidth);
  plan.tileHeight = static_cast<int>(tileHeight);
  plan.layout = layout;
  plan.arrangement = arrangement;
  for (std::int64_t start = 0; start < poseCount;) {
    // Every page is full except perhaps the last: 10 poses with a capacity of 4 give 4, 4 and 2.
    const std::int64_t k = std::min(poseCount - start, packing.capacity);
    PoseRenderPage page;
    page.number = static_cast<int>(plan.pages.size()) + 1;
    // A partly filled page shrinks to its blocks: with 4 columns, k = 2 gives a page 2 blocks wide
    // and 1 block high.
    page.width = static_cast<int>(std::min(k, packing.columns) * blockWidth);
    page.height = static_cast<int>((k + packing.columns - 1) / packing.columns * blockHeight);
    for (std::int64_t j = 0; j < k; ++j) {
      const auto poseIndex = static_cast<std::size_t>(start + j);
      page.poseIndices.push_back(static_cast<int>(poseIndex));
      // Block j sits at column j % columns and row j / columns; views fill their block in the same
      // order, by block.columns.
      const std::int64_t blockX = (j % packing.columns) * blockWidth;
      const std::int64_t blockY = (j / packing.columns) * blockHeight;
      for (int v = 0; v < static_cast<int>(viewpoints.size()); ++v) {
        page.cells.push_back(
            makeCell(poseIDs, poseIndex, v, viewpoints, blockX + (v % block.columns) * tileWidth,
                     blockY + (v / block.columns) * tileHeight, tileWidth, tileHeight));
      }
    }
    plan.pages.push_back(std::move(page));
    start += k;
  }
  return plan;
}

PoseRenderPagePlan makeSinglePNGPlan(std::span<const std::string> poseIDs, ModelRenderLayout layout,
                                     ContactSheetArrangement arrangement, std::int64_t width,
                                     std::int64_t height) {
  // This plan never splits into pages, so a requested size beyond the render limit is refused
  // outright.
  if (!fitsRenderSizeLimit(width, height)) {
    throw ModelRenderError(ModelRenderError::Kind::explicitPoseOutputRequiresOnePage);
  }
  if (poseIDs.empty()) {
    throw PoseRenderPagePlanError::noPoses();
  }
  const std::span<const CameraFitViewpoint> viewpoints = views(layout);
  checkCellCount(poseIDs.size(), viewpoints.size());
  const BlockShape block = blockShape(layout, arrangement);
  const auto n = static_cast<std::int64_t>(poseIDs.size());

  std::optional<std::int64_t> bestColumns;
  std::int64_t bestTileWidth = 0;
  std::int64_t bestTileHeight = 0;
  // Keeps the column count that gives the largest tile, with equal areas going to the squarer
  // tile. At 1024×1024 with 4 poses of 1×1 blocks, c=1 gives 1024×256 and c=2 gives 512×512, both
  // 262,144 pixels; c=2 wins as squarer, and c=4 (256×1024) cannot displace it.
  for (std::int64_t c = 1; c <= n; ++c) {
    const std::int64_t rows = (n + c - 1) / c;
    // Integer division leaves any remainder of width and height unused on the page's right and
    // bottom.
    const std::int64_t tileWidth = width / (c * block.columns);
    const std::int64_t tileHeight = height / (rows * block.rows);
    if (tileWidth < kSmallestSinglePngTile || tileHeight < kSmallestSinglePngTile) {
      continue;
    }
    const std::int64_t area = tileWidth * tileHeight;
    const std::int64_t bestArea = bestTileWidth * bestTileHeight;
    if (!bestColumns || area > bestArea ||
        (area == bestArea &&
         std::llabs(tileWidth - tileHeight) < std::llabs(bestTileWidth - bestTileHeight))) {
      bestColumns = c;
      bestTileWidth = tileWidth;
      bestTileHeight = tileHeight;
    }
  }
  if (!bestColumns) {
    throw ModelRenderError(ModelRenderError::Kind::explicitPoseTilesTooSmall);
  }

  const std::int64_t c = *bestColumns;
  PoseRenderPage page;
  page.number = 1;
  page.width = static_cast<int>(width);
  page.height = static_cast<int>(height);
  for (std::int64_t p = 0; p < n; ++p) {
    page.poseIndices.push_back(static_cast<int>(p));
    for (int v = 0; v < static_cast<int>(viewpoints.size()); ++v) {
      // Pose p takes block column p % c and block row p / c; view v adds its own place inside the
      // block.
      const std::int64_t tileColumn = (p % c) * block.columns + v % block.columns;
      const std::int64_t tileRow = (p / c) * block.rows + v / block.columns;
      page.cells.push_back(makeCell(poseIDs, static_cast<std::size_t>(p), v, viewpoints,
                                    tileColumn * bestTileWidth, tileRow * bestTileHeight,
                                    bestTileWidth, bestTileHeight));
    }
  }
  PoseRenderPagePlan plan;
  plan.tileWidth = static_cast<int>(bestTileWidth);
  plan.tileHeight = static_cast<int>(bestTileHeight);
  plan.layout = layout;
  plan.arrangement = arrangement;
  plan.pages.push_back(std::move(page));
  return plan;
}

}  // namespace orvanel::PoseRenderPagePlanner
