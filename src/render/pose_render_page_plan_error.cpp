/*
 * Builds each kind of page-planning error with its fixed message for the user. Only the cell and
 * page limits carry a number, which both the message and maximum() report.
 */
#include "render/pose_render_page_plan_error.h"

#include <string>

namespace orvanel {

PoseRenderPagePlanError PoseRenderPagePlanError::tooManyCells(std::int64_t maximum) {
  return {
      Kind::tooManyCells, maximum,
      "An explicit pose render may contain at most " + std::to_string(maximum) + " render cells."};
}

PoseRenderPagePlanError PoseRenderPagePlanError::tooManyPages(std::int64_t maximum) {
  return {Kind::tooManyPages, maximum,
          "An explicit pose render may contain at most " + std::to_string(maximum) + " pages."};
}

PoseRenderPagePlanError PoseRenderPagePlanError::noPoses() {
  return {Kind::noPoses, 0, "At least one explicit pose is required."};
}

PoseRenderPagePlanError PoseRenderPagePlanError::invalidTileSize() {
  return {Kind::invalidTileSize, 0, "Tile width and height must be positive integers."};
}

// Here the limits are fixed text and are not carried in maximum, unlike tooManyCells and
// tooManyPages.
PoseRenderPagePlanError PoseRenderPagePlanError::poseBlockTooLarge() {
  return {Kind::poseBlockTooLarge, 0,
          "One pose block exceeds 16 megapixels or 8192 pixels per dimension."};
}

}  // namespace orvanel
