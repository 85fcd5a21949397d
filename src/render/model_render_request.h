#pragma once

#include <cstdint>
#include <filesystem>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "parts/explicit_pose_document.h"
#include "render/contact_sheet_arrangement.h"
#include "render/model_render_destination.h"
#include "render/model_render_layout.h"
#include "render/render_background.h"
#include "types/camera_preset_document.h"
#include "types/viewer_options.h"

namespace orvanel {

/// One render job, built and validated by the command line and run by a
/// `ModelImageRenderService`. A plain value: it refers to nothing outside itself.
struct ModelRenderRequest {
  /// The model file as named on the command line (absolute).
  std::filesystem::path modelPath;
  ModelRenderDestination destination;
  /// The user's extra texture and material directories, in command-line order.
  std::vector<std::filesystem::path> assetDirectories;
  /// Output size in pixels (also the page size of a single-PNG pose plan).
  std::int64_t width = 1024;
  std::int64_t height = 1024;
  /// Tile size in pixels of pose-series pages.
  std::int64_t tileWidth = 512;
  std::int64_t tileHeight = 512;
  ModelRenderLayout layout = ModelRenderLayout::single;
  ContactSheetArrangement contactArrangement = ContactSheetArrangement::grid;
  ViewerOptions options;
  RenderBackground background = RenderBackground::transparent();
  std::optional<glm::dvec3> cameraPosition;
  std::optional<glm::dvec3> cameraTarget;
  /// Degrees, strictly between 0 and 180 when present.
  std::optional<double> fieldOfView;
  /// A validated camera preset; it sets the whole camera of a single view.
  std::optional<CameraPresetDocument> cameraPreset;
  /// The poses to render, structurally validated before the request was built.
  std::optional<ExplicitPoseDocument> explicitPoseDocument;
};

}  // namespace orvanel
