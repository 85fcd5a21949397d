#pragma once

#include <cstdint>
#include <optional>

#include "render/contact_sheet_arrangement.h"
#include "render/model_render_layout.h"
#include "render/render_background.h"

namespace orvanel {

/// What one contact sheet shows and how large it is.
struct ContactSheetConfiguration {
  ModelRenderLayout layout = ModelRenderLayout::contact4;
  ContactSheetArrangement arrangement = ContactSheetArrangement::grid;
  std::int64_t width = 0;
  std::int64_t height = 0;
  RenderBackground background = RenderBackground::transparent();
  /// Vertical field of view in degrees for every view; absent: the scene camera's.
  std::optional<double> fieldOfView;
};

/// Tiles drawn so far of all views.
struct ContactSheetRenderProgress {
  int completedCount = 0;
  int totalCount = 0;

  friend bool operator==(const ContactSheetRenderProgress&,
                         const ContactSheetRenderProgress&) = default;
};

}  // namespace orvanel
