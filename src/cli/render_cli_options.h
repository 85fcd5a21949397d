#pragma once

#include <cstdint>
#include <filesystem>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "parts/explicit_pose_document.h"
#include "parts/model_part_rotation.h"
#include "render/contact_sheet_arrangement.h"
#include "render/model_render_layout.h"
#include "render/model_render_request.h"
#include "render/render_background.h"
#include "types/camera_preset_document.h"
#include "types/surface_mode.h"

namespace orvanel {

/// The command line after parsing: every option's value, still unchecked against the file system.
/// Paths are absolute (relative ones taken against the working directory), otherwise as written.
struct RenderCLIOptions {
  std::optional<std::filesystem::path> inputPath;
  std::optional<std::filesystem::path> outputPath;
  std::optional<std::filesystem::path> outputDirectoryPath;
  bool listsParts = false;
  std::int64_t width = 1024;
  std::int64_t height = 1024;
  std::int64_t tileWidth = 512;
  std::int64_t tileHeight = 512;
  bool usesExplicitTileWidth = false;
  bool usesExplicitTileHeight = false;
  ModelRenderLayout layout = ModelRenderLayout::single;
  ContactSheetArrangement contactArrangement = ContactSheetArrangement::grid;
  SurfaceMode surfaceMode = SurfaceMode::textured;
  RenderBackground background = RenderBackground::transparent();
  std::optional<glm::dvec3> cameraPosition;
  std::optional<glm::dvec3> cameraTarget;
  std::optional<double> fieldOfView;
  std::optional<std::filesystem::path> cameraPresetPath;
  bool usesExplicitAutomaticCamera = false;
  std::vector<std::filesystem::path> assetDirectories;
  std::vector<ModelPartRotation> rotations;
  std::optional<std::filesystem::path> poseFilePath;
  bool showsPivot = false;
  bool showsRigging = false;

  /// Checks the outputs, the model and asset paths, the layout limits and the camera options in
  /// order, reads the camera preset and the pose document, and builds the request. Throws
  /// `CLIError` for the first broken rule, or the pose and preset readers' errors.
  ModelRenderRequest renderRequest() const;

  /// The pose file's document, or the one-pose document of the --rotate-part entries (validated
  /// without a model hash), or nothing when neither was given.
  std::optional<ExplicitPoseDocument> requestedPoseDocument() const;

  /// Reads and validates the pose file at `path` (a regular file, not a link, at most 16 MiB).
  /// Throws `CLIError`: "Pose file not found: ...", "Pose file must be a regular file: ...", or
  /// "Invalid pose file '...': " followed by any other error's description.
  static ExplicitPoseDocument loadPoseDocument(const std::filesystem::path& path);

  /// Reads and validates the camera preset at `path` (a regular file, not a link, at most
  /// 64 KiB). Throws `CLIError`: "Camera preset not found: ..." or "Invalid camera preset
  /// '...': " followed by any other error's description.
  static CameraPresetDocument loadCameraPreset(const std::filesystem::path& path);

  /// The one pose built from the --rotate-part entries: id "command-line", no label, the
  /// rotations in command-line order, in a document without a model hash. Not validated here.
  ExplicitPoseDocument commandLinePoseDocument() const;
};

}  // namespace orvanel
