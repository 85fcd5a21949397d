#pragma once

#include <optional>
#include <string>
#include <vector>

#include "parts/local_rotation_degrees.h"
#include "parts/model_part_selector.h"
#include "render/contact_sheet_arrangement.h"
#include "render/model_render_layout.h"
#include "render/render_pixel_rect.h"
#include "scene/camera_fit_viewpoint.h"

namespace orvanel {

/// One rotation of a pose as the index records it: the part's canonical path selector, the
/// angles as requested and the same angles reduced to one turn.
struct PoseRenderIndexRotation {
  ModelPartSelector selector;
  LocalRotationDegrees requestedLocalDegrees;
  LocalRotationDegrees normalizedLocalDegrees;
};

struct PoseRenderIndexPose {
  int index = 0;
  std::string id;
  std::optional<std::string> label;
  std::vector<PoseRenderIndexRotation> rotations;
};

struct PoseRenderIndexCell {
  int poseIndex = 0;
  std::string poseID;
  int viewIndex = 0;
  CameraFitViewpoint view = CameraFitViewpoint::front;
  RenderPixelRect frame;
};

struct PoseRenderIndexPage {
  int number = 1;
  std::string file;
  int width = 0;
  int height = 0;
  std::vector<PoseRenderIndexCell> cells;
};

/// The index "contact-sheet.json" of a pose-series directory: which model was rendered, how the
/// pages are laid out, the poses with their rotations, and where every cell lies.
struct PoseRenderIndexDocument {
  static constexpr const char* kSchema = "org.orvanel.orvanel-render.contact-sheet";

  std::string schema = kSchema;
  int version = 1;
  std::string modelFilename;
  std::string modelSHA256;
  ModelRenderLayout layout = ModelRenderLayout::single;
  ContactSheetArrangement arrangement = ContactSheetArrangement::grid;
  int tileWidth = 0;
  int tileHeight = 0;
  std::vector<PoseRenderIndexPose> poses;
  std::vector<PoseRenderIndexPage> pages;

  /// The document's file bytes: canonical JSON (sorted keys, escaped slashes, one final line
  /// feed); a pose without label has no "label" key. Throws ModelPoseContractError for angles
  /// that fail validation, which a validated pose document never holds.
  std::string canonicalJSONData() const;
};

/// An angle reduced to one turn: the remainder of `degrees` ÷ 360 with the sign of `degrees`,
/// plus 360 when negative, and +0 for any zero (so −360 gives 0 and −1e−14 gives 360).
double normalizedPoseDegrees(double degrees);

}  // namespace orvanel
