#pragma once

#include <string>
#include <vector>

#include "render/contact_sheet_arrangement.h"
#include "render/model_render_layout.h"
#include "render/render_pixel_rect.h"
#include "scene/camera_fit_viewpoint.h"

namespace orvanel {

/// One picture of a pose render: one view of one pose, placed on a page.
struct PoseRenderCell {
  int poseIndex = 0;   ///< zero-based index in the pose document
  std::string poseID;  ///< that pose's id
  int viewIndex = 0;   ///< zero-based position in the layout's view list
  CameraFitViewpoint viewpoint = CameraFitViewpoint::front;
  RenderPixelRect frame;  ///< top-left origin, y downward; always the plan's tile size

  friend bool operator==(const PoseRenderCell&, const PoseRenderCell&) = default;
};

/// One page: the contiguous poses it shows and their cells, pose by pose, view by view.
struct PoseRenderPage {
  int number = 1;  ///< counting from 1
  int width = 0;
  int height = 0;
  std::vector<int> poseIndices;
  std::vector<PoseRenderCell> cells;

  friend bool operator==(const PoseRenderPage&, const PoseRenderPage&) = default;
};

/// Where every view of every pose goes, page by page.
struct PoseRenderPagePlan {
  int tileWidth = 0;
  int tileHeight = 0;
  ModelRenderLayout layout = ModelRenderLayout::single;
  ContactSheetArrangement arrangement = ContactSheetArrangement::grid;
  std::vector<PoseRenderPage> pages;

  friend bool operator==(const PoseRenderPagePlan&, const PoseRenderPagePlan&) = default;
};

}  // namespace orvanel
