#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "render/pose_render_page_plan.h"
#include "render/render_size_limit.h"

namespace orvanel {

/// Plans the cells of an explicit-pose render (every view of every pose) onto pages. Pure
/// integer arithmetic over the poses' ids (one per pose, in document order).
namespace PoseRenderPagePlanner {

/// Limits shared by both planners (a page is at most kMaximumRenderSide pixels a side and
/// kMaximumRenderPixels in all).
inline constexpr std::int64_t kMaximumCells = 4096;
inline constexpr std::int64_t kMaximumPages = 256;
inline constexpr std::int64_t kSmallestSinglePngTile = 128;

/// Pages of a pose series for a given tile size: each pose's views form one block that never
/// straddles pages; a page holds as many blocks as 8192 pixels per side and 16,777,216 pixels
/// allow, in the grid closest to square. Throws PoseRenderPagePlanError (checked in the order
/// noPoses, invalidTileSize, tooManyCells, poseBlockTooLarge, tooManyPages).
PoseRenderPagePlan makePlan(std::span<const std::string> poseIDs, ModelRenderLayout layout,
                            ContactSheetArrangement arrangement, std::int64_t tileWidth,
                            std::int64_t tileHeight);

/// One page of exactly `width` × `height` holding every cell, with the largest tiles (then the
/// squarest, then the fewest pose columns). Throws ModelRenderError
/// (explicitPoseOutputRequiresOnePage, explicitPoseTilesTooSmall) or PoseRenderPagePlanError
/// (noPoses, tooManyCells).
PoseRenderPagePlan makeSinglePNGPlan(std::span<const std::string> poseIDs, ModelRenderLayout layout,
                                     ContactSheetArrangement arrangement, std::int64_t width,
                                     std::int64_t height);

}  // namespace PoseRenderPagePlanner

}  // namespace orvanel
