/*
 * Exercises the pose render page planner through its two entry points. makePlan packs pose blocks
 * onto as many pages as a given tile size needs, and makeSinglePNGPlan fits every pose onto one
 * page of a given size by choosing the tile. Table tests give page sizes and pose splits for
 * worked examples, the order in which input errors are reported, and the tiles chosen for single
 * PNGs. expectPlanInvariants then checks every plan from a sweep of layouts, arrangements, pose
 * counts and sizes against the limits of 8192 pixels per side and 16,777,216 pixels per page.
 */
#include "render/pose_render_page_planner.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/model_render_error.h"
#include "render/pose_render_page_plan_error.h"

namespace orvanel {
namespace {

using Layout = ModelRenderLayout;
using Arrangement = ContactSheetArrangement;
using PoseRenderPagePlanner::makePlan;
using PoseRenderPagePlanner::makeSinglePNGPlan;

// Pose IDs are pose-0 … pose-(count−1), so a cell's ID can be checked against its index; a count
// of 0 gives an empty list.
std::vector<std::string> makePoses(int count) {
  std::vector<std::string> ids;
  for (int i = 0; i < count; ++i) {
    ids.push_back("pose-" + std::to_string(i));
  }
  return ids;
}

struct PageSize {
  int width;
  int height;
  std::vector<int> poseIndices;
};

struct SeriesCase {
  const char* name;
  int poses;
  Layout layout;
  Arrangement arrangement;
  int tileWidth;
  int tileHeight;
  std::vector<PageSize> pages;
};

// The range is half-open [from, to) and comes back empty when to ≤ from.
std::vector<int> range(int from, int to) {
  std::vector<int> result;
  for (int i = from; i < to; ++i)
    result.push_back(i);
  return result;
}

TEST(PoseRenderPagePlanner, SeriesExamplesGiveTheirPages) {
  // Ten contact-4 grid blocks of 512 × 512 fit eight to a 4096-wide row, so ten need two rows,
  // 1024 high. As a strip the block is 1024 × 256, four to a row, giving three rows, 768 high. A
  // contact-6 strip of 1000-pixel tiles is 6000 wide: two rows make 12,000,000 pixels, but three
  // would pass 16,777,216. Five poses therefore take pages of 2, 2 and 1, and the last page
  // shrinks to its one row. The 682-pose case needs ceil(682 / 86) = 8 rows of 32, so it is 256
  // high.
  const SeriesCase cases[] = {
      {"one single pose", 1, Layout::single, Arrangement::grid, 512, 512, {{512, 512, {0}}}},
      // 8 × 8 blocks of 512 beat 4 × 16 found first: 64 poses fill one square page.
      {"64 single poses",
       64,
       Layout::single,
       Arrangement::grid,
       512,
       512,
       {{4096, 4096, range(0, 64)}}},
      {"65 single poses",
       65,
       Layout::single,
       Arrangement::grid,
       512,
       512,
       {{4096, 4096, range(0, 64)}, {512, 512, {64}}}},
      {"ten contact-4 grid",
       10,
       Layout::contact4,
       Arrangement::grid,
       256,
       256,
       {{4096, 1024, range(0, 10)}}},
      {"ten contact-4 strip",
       10,
       Layout::contact4,
       Arrangement::strip,
       256,
       256,
       {{4096, 768, range(0, 10)}}},
      {"five contact-6 strip",
       5,
       Layout::contact6,
       Arrangement::strip,
       1000,
       1000,
       {{6000, 2000, {0, 1}}, {6000, 2000, {2, 3}}, {6000, 1000, {4}}}},
      {"two huge tiles",
       2,
       Layout::single,
       Arrangement::grid,
       8192,
       2048,
       {{8192, 2048, {0}}, {8192, 2048, {1}}}},
      // One-pixel tiles pack 4096 × 4096 to a page: 4096 poses make one row.
      {"one-pixel tiles",
       4096,
       Layout::single,
       Arrangement::grid,
       1,
       1,
       {{4096, 1, range(0, 4096)}}},
      // 86 × 127 blocks of 48 × 32 hold 10,922 poses, the squarest of the largest packings.
      {"682 contact-6 poses",
       682,
       Layout::contact6,
       Arrangement::grid,
       16,
       16,
       {{4128, 256, range(0, 682)}}},
  };
  for (const SeriesCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto poses = makePoses(c.poses);
    const PoseRenderPagePlan plan =
        makePlan(poses, c.layout, c.arrangement, c.tileWidth, c.tileHeight);
    EXPECT_EQ(plan.tileWidth, c.tileWidth);
    EXPECT_EQ(plan.tileHeight, c.tileHeight);
    EXPECT_EQ(plan.layout, c.layout);
    EXPECT_EQ(plan.arrangement, c.arrangement);
    // ASSERT rather than EXPECT, so the indexing into plan.pages below stays in range.
    ASSERT_EQ(plan.pages.size(), c.pages.size());
    for (std::size_t i = 0; i < c.pages.size(); ++i) {
      // Page numbers start at 1.
      EXPECT_EQ(plan.pages[i].number, static_cast<int>(i) + 1);
      EXPECT_EQ(plan.pages[i].width, c.pages[i].width) << "page " << i + 1;
      EXPECT_EQ(plan.pages[i].height, c.pages[i].height) << "page " << i + 1;
      // The 65-pose case shows that a page holding fewer poses than fit is cut down to its used
      // blocks, 512 × 512 for one pose.
      EXPECT_EQ(plan.pages[i].poseIndices, c.pages[i].poseIndices) << "page " << i + 1;
    }
  }
}

TEST(PoseRenderPagePlanner, CellsFillBlocksRowByRow) {
  const auto poses = makePoses(10);
  const auto plan = makePlan(poses, Layout::contact4, Arrangement::grid, 256, 256);
  const auto& cells = plan.pages.at(0).cells;
  ASSERT_EQ(cells.size(), 40u);
  // In a contact-4 grid, each pose's four views fill its 2 × 2 block row by row, and pose i's
  // cells start at index 4i. Pose 9 is the second block of the second row on a page that is eight
  // blocks wide. Its front view therefore sits at (512, 512), and its fourth view, right, sits at
  // (768, 768).
  const PoseRenderCell& front9 = cells[36];
  EXPECT_EQ(front9.poseIndex, 9);
  EXPECT_EQ(front9.poseID, "pose-9");
  EXPECT_EQ(front9.viewIndex, 0);
  EXPECT_EQ(front9.viewpoint, CameraFitViewpoint::front);
  EXPECT_EQ(front9.frame, (RenderPixelRect{512, 512, 256, 256}));
  const PoseRenderCell& right9 = cells[39];
  EXPECT_EQ(right9.viewpoint, CameraFitViewpoint::right);
  EXPECT_EQ(right9.frame, (RenderPixelRect{768, 768, 256, 256}));
}

struct ErrorCase {
  const char* name;
  int poses;
  Layout layout;
  Arrangement arrangement;
  int tileWidth;
  int tileHeight;
  PoseRenderPagePlanError::Kind kind;
  const char* message;
};

TEST(PoseRenderPagePlanner, SeriesErrorsComeInOrder) {
  // The first matching error wins. No poses is reported before a zero tile width. The 4096-cell
  // limit comes before block size: 683 × 6 = 4098 cells, even though 3000-pixel tiles would also
  // make a 9000-wide block. The block limits come before the page count: 8192 × 4096 gives
  // 33,554,432 pixels per block, while 8192 × 2048 blocks fit one per page, so 300 poses need 300
  // pages, over 256.
  const ErrorCase cases[] = {
      {"no poses before a bad tile", 0, Layout::single, Arrangement::grid, 0, 10,
       PoseRenderPagePlanError::Kind::noPoses, "At least one explicit pose is required."},
      {"zero tile width", 1, Layout::single, Arrangement::grid, 0, 10,
       PoseRenderPagePlanError::Kind::invalidTileSize,
       "Tile width and height must be positive integers."},
      {"negative tile height", 1, Layout::single, Arrangement::grid, 10, -1,
       PoseRenderPagePlanError::Kind::invalidTileSize,
       "Tile width and height must be positive integers."},
      {"683 contact-6 poses", 683, Layout::contact6, Arrangement::grid, 3000, 100,
       PoseRenderPagePlanError::Kind::tooManyCells,
       "An explicit pose render may contain at most 4096 render cells."},
      {"block wider than 8192", 1, Layout::contact6, Arrangement::grid, 3000, 100,
       PoseRenderPagePlanError::Kind::poseBlockTooLarge,
       "One pose block exceeds 16 megapixels or 8192 pixels per dimension."},
      {"block over 16 megapixels", 1, Layout::single, Arrangement::grid, 8192, 4096,
       PoseRenderPagePlanError::Kind::poseBlockTooLarge,
       "One pose block exceeds 16 megapixels or 8192 pixels per dimension."},
      {"300 pages", 300, Layout::single, Arrangement::grid, 8192, 2048,
       PoseRenderPagePlanError::Kind::tooManyPages,
       "An explicit pose render may contain at most 256 pages."},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto poses = makePoses(c.poses);
    try {
      makePlan(poses, c.layout, c.arrangement, c.tileWidth, c.tileHeight);
      ADD_FAILURE() << "no error";
    } catch (const PoseRenderPagePlanError& error) {
      EXPECT_EQ(error.kind(), c.kind);
      // Both the error kind and the user-facing text are checked.
      EXPECT_EQ(error.description(), c.message);
    }
  }
}

TEST(PoseRenderPagePlanner, HugeTilesCountAsTooLargeNotOverflow) {
  const auto poses = makePoses(1);
  // The tile width is far beyond any block limit, so a six-tile strip of it cannot be sized in
  // ordinary integer arithmetic; the test requires PoseRenderPagePlanError to be thrown.
  EXPECT_THROW(makePlan(poses, Layout::contact6, Arrangement::strip, INT64_MAX / 2, 1),
               PoseRenderPagePlanError);
}

struct SingleCase {
  const char* name;
  int poses;
  Layout layout;
  Arrangement arrangement;
  int width;
  int height;
  int tileWidth;
  int tileHeight;
};

TEST(PoseRenderPagePlanner, SinglePngExamplesGiveTheirTiles) {
  // Tile sizes divide the page among the stacked blocks and round down. Five contact-4 poses stack
  // as five 2 × 2 blocks, ten tile rows, so 2048 / 10 = 204.8 gives 204 high, with 2048 / 2 = 1024
  // wide. Two contact-6 poses stack two 3 × 2 blocks, so 1024 / 3 gives 341 wide and 1024 / 4
  // gives 256 high.
  const SingleCase cases[] = {
      {"one pose", 1, Layout::single, Arrangement::grid, 1024, 1024, 1024, 1024},
      {"three poses in one column", 3, Layout::single, Arrangement::grid, 1024, 768, 1024, 256},
      {"five contact-4 poses", 5, Layout::contact4, Arrangement::grid, 2048, 2048, 1024, 204},
      {"two contact-6 poses", 2, Layout::contact6, Arrangement::grid, 1024, 1024, 341, 256},
  };
  for (const SingleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto poses = makePoses(c.poses);
    const auto plan = makeSinglePNGPlan(poses, c.layout, c.arrangement, c.width, c.height);
    EXPECT_EQ(plan.tileWidth, c.tileWidth);
    EXPECT_EQ(plan.tileHeight, c.tileHeight);
    ASSERT_EQ(plan.pages.size(), 1u);
    EXPECT_EQ(plan.pages[0].width, c.width);
    EXPECT_EQ(plan.pages[0].height, c.height);
    EXPECT_EQ(plan.pages[0].poseIndices, range(0, c.poses));
  }
  const auto poses = makePoses(2);
  const auto plan = makeSinglePNGPlan(poses, Layout::contact6, Arrangement::grid, 1024, 1024);
  // Pose 1's front view, cell 6, starts the second block. A 1023-wide block leaves no room for
  // another beside it in 1024, so the second block drops to y = 512.
  EXPECT_EQ(plan.pages[0].cells.at(6).frame, (RenderPixelRect{0, 512, 341, 256}));
  EXPECT_EQ(plan.pages[0].cells.at(0).frame, (RenderPixelRect{0, 0, 341, 256}));
}

TEST(PoseRenderPagePlanner, SinglePngErrorsComeInOrder) {
  // Returns the description of whichever of the two error types is thrown, so the checks below
  // compare text only.
  auto kindOf = [](int poseCount, Layout layout, int width, int height) {
    const auto poses = makePoses(poseCount);
    try {
      makeSinglePNGPlan(poses, layout, Arrangement::grid, width, height);
    } catch (const ModelRenderError& error) {
      return std::string(error.description());
    } catch (const PoseRenderPagePlanError& error) {
      return std::string(error.description());
    }
    return std::string("no error");
  };
  const std::string onePage =
      "This explicit pose plan does not fit in one PNG. Use --output-directory.";
  const std::string tooSmall =
      "Every pose tile in a single PNG must be at least 128 by 128 pixels. Use a larger output "
      "or --output-directory.";
  // A page that cannot be one PNG is reported first: 8192 × 2049 is over 16,777,216 pixels, 8193
  // is over 8192 wide, and 0 is not positive. That check comes before the 683-pose cell limit. The
  // 128-pixel minimum applies to the resulting tile; 100 single poses in 1024 × 1024 would need at
  // least a 10 × 10 grid of 102-pixel tiles.
  EXPECT_EQ(kindOf(683, Layout::contact6, 8192, 2049), onePage);
  EXPECT_EQ(kindOf(1, Layout::single, 8193, 1), onePage);
  EXPECT_EQ(kindOf(1, Layout::single, 0, 100), onePage);
  EXPECT_EQ(kindOf(683, Layout::contact6, 1024, 1024),
            "An explicit pose render may contain at most 4096 render cells.");
  EXPECT_EQ(kindOf(100, Layout::single, 1024, 1024), tooSmall);
  EXPECT_EQ(kindOf(1, Layout::single, 127, 4096), tooSmall);
  EXPECT_EQ(kindOf(0, Layout::single, 1024, 1024), "At least one explicit pose is required.");
}

// Every plan lists the poses 0 … n−1 once, in order, each pose's views together on one page,
// and every cell inside its page with the plan's tile size.
void expectPlanInvariants(const PoseRenderPagePlan& plan, int poseCount, int viewCount) {
  // The counter runs across all pages, so poses must appear as 0, 1, 2 … with no gap or repeat.
  int nextPose = 0;
  for (const PoseRenderPage& page : plan.pages) {
    // Cells are stored pose by pose, viewCount to a pose, which is why cell i·viewCount + v below
    // is pose i's view v.
    ASSERT_EQ(page.cells.size(), page.poseIndices.size() * static_cast<std::size_t>(viewCount));
    for (std::size_t i = 0; i < page.poseIndices.size(); ++i) {
      EXPECT_EQ(page.poseIndices[i], nextPose++);
      for (int v = 0; v < viewCount; ++v) {
        const PoseRenderCell& cell = page.cells[i * static_cast<std::size_t>(viewCount) + v];
        EXPECT_EQ(cell.poseIndex, page.poseIndices[i]);
        EXPECT_EQ(cell.viewIndex, v);
        EXPECT_EQ(cell.frame.width, plan.tileWidth);
        EXPECT_EQ(cell.frame.height, plan.tileHeight);
        EXPECT_GE(cell.frame.x, 0);
        EXPECT_GE(cell.frame.y, 0);
        EXPECT_LE(cell.frame.x + cell.frame.width, page.width);
        EXPECT_LE(cell.frame.y + cell.frame.height, page.height);
      }
    }
    EXPECT_LE(page.width, 8192);
    EXPECT_LE(page.height, 8192);
    // The cast to 64 bits comes before multiplying; the cap of 16,777,216 pixels is the same limit
    // as in the error messages above.
    EXPECT_LE(static_cast<std::int64_t>(page.width) * page.height, 16'777'216);
    // No two cells of a page overlap.
    std::set<std::pair<int, int>> origins;
    for (const PoseRenderCell& cell : page.cells) {
      // insert returns false for an origin already seen, which fails the check.
      EXPECT_TRUE(origins.insert({cell.frame.x, cell.frame.y}).second);
    }
  }
  EXPECT_EQ(nextPose, poseCount);
}

TEST(PoseRenderPagePlanner, PlansKeepTheirInvariants) {
  const Layout layouts[] = {Layout::single, Layout::contact4, Layout::contact6};
  const Arrangement arrangements[] = {Arrangement::grid, Arrangement::strip};
  const int viewCounts[] = {1, 4, 6};
  // l indexes both layouts and viewCounts, so those two arrays must stay in the same order.
  for (int l = 0; l < 3; ++l) {
    for (Arrangement arrangement : arrangements) {
      for (int poseCount : {1, 2, 3, 7, 17, 64, 100}) {
        SCOPED_TRACE(testing::Message() << "layout " << l << " poses " << poseCount);
        const auto poses = makePoses(poseCount);
        for (int tile : {1, 128, 300, 1024}) {
          expectPlanInvariants(makePlan(poses, layouts[l], arrangement, tile, tile), poseCount,
                               viewCounts[l]);
        }
        for (int side : {1024, 4096, 8192}) {
          try {
            const auto plan = makeSinglePNGPlan(poses, layouts[l], arrangement, side,
                                                side * 2 > 8192 ? 2048 : side);
            ASSERT_EQ(plan.pages.size(), 1u);
            expectPlanInvariants(plan, poseCount, viewCounts[l]);
          } catch (const ModelRenderError&) {
            // Too many poses for tiles of 128 pixels: no plan to check.
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace orvanel
