// RenderCLIOptions::renderRequest and the command-line pose: the checks that turn parsed options
// into one runnable job.

#include <limits>
#include <system_error>

#include "cli/cli_error.h"
#include "cli/command_line_paths.h"
#include "cli/render_cli_options.h"
#include "platform/fs/path_components.h"
#include "render/render_size_limit.h"
#include "types/model_format.h"

namespace orvanel {
namespace {

// Existence follows symbolic links here: a link to a model file is a model file.
std::filesystem::file_type followedType(const std::filesystem::path& path) {
  // The error_code overload does not throw; a path it cannot inspect yields not_found or none,
  // which the callers treat as missing.
  std::error_code error;
  return std::filesystem::status(path, error).type();
}

}  // namespace

ModelRenderRequest RenderCLIOptions::renderRequest() const {
  if (!inputPath) {
    throw CLIError("Missing input model path.");
  }

  ModelRenderDestination destination;
  // --list-parts decides first; parse already rejects it together with --output or
  // --output-directory.
  if (listsParts) {
    destination = ModelRenderDestination::partsList();
  } else if (outputPath) {
    // The comparison ignores case, so "out.PNG" passes, while the message shows the extension as
    // written.
    if (fs::lowercasePathExtension(*outputPath) != "png") {
      throw CLIError("Unsupported output extension '." + fs::pathExtension(*outputPath) +
                     "'. PNG is required.");
    }
    destination = ModelRenderDestination::png(*outputPath);
  } else if (outputDirectoryPath) {
    destination = ModelRenderDestination::directory(*outputDirectoryPath);
  } else {
    throw CLIError("Missing --output, --output-directory, or --list-parts.");
  }

  const bool isContactSheet = layout != ModelRenderLayout::single;
  // Only contact sheets are checked against the size limit here; a single layout passes any
  // positive width and height.
  if (isContactSheet && !fitsRenderSizeLimit(width, height)) {
    throw CLIError(
        "Contact-sheet output is limited to 16 megapixels and 8192 pixels per dimension.");
  }
  if (isContactSheet && (cameraPosition || cameraTarget)) {
    throw CLIError(
        "--camera-position and --camera-target are only supported with --layout single.");
  }
  if (cameraPresetPath && isContactSheet) {
    throw CLIError("--camera-preset is only supported with --layout single.");
  }
  // --camera auto counts through usesExplicitAutomaticCamera, so even the default camera named
  // explicitly conflicts with a preset.
  if (cameraPresetPath &&
      (usesExplicitAutomaticCamera || cameraPosition || cameraTarget || fieldOfView)) {
    throw CLIError(
        "--camera-preset cannot be combined with --camera, --camera-position, --camera-target, or "
        "--fov.");
  }

  const std::string modelExtension = fs::pathExtension(*inputPath);
  // The extension is checked before existence, so a missing file with an unsupported extension
  // reports the extension, not "not found".
  if (!modelFormatForFile(*inputPath)) {
    throw CLIError("Unsupported input model extension '." + modelExtension +
                   "'. Supported: " + std::string(supportedFileListDescription()) + ".");
  }
  const auto modelType = followedType(*inputPath);
  // Only a missing path, an uninspectable one or a directory is refused; any other existing type
  // passes.
  if (modelType == std::filesystem::file_type::not_found ||
      modelType == std::filesystem::file_type::none ||
      modelType == std::filesystem::file_type::directory) {
    throw CLIError("Input model not found: " + inputPath->string());
  }
  for (const std::filesystem::path& directory : assetDirectories) {
    // Links are followed, and the first asset path that is not a directory is the one reported.
    if (followedType(directory) != std::filesystem::file_type::directory) {
      throw CLIError("Asset directory not found: " + directory.string());
    }
  }

  std::optional<CameraPresetDocument> cameraPreset;
  // The preset is read before the pose document, so a broken preset is reported even when the pose
  // file is broken too.
  if (cameraPresetPath) {
    cameraPreset = loadCameraPreset(*cameraPresetPath);
  }
  std::optional<ExplicitPoseDocument> explicitPoseDocument = requestedPoseDocument();

  ModelRenderRequest request;
  request.modelPath = *inputPath;
  request.destination = std::move(destination);
  request.assetDirectories = assetDirectories;
  request.width = width;
  request.height = height;
  request.tileWidth = tileWidth;
  request.tileHeight = tileHeight;
  request.layout = layout;
  request.contactArrangement = contactArrangement;
  request.options = ViewerOptions{surfaceMode, showsPivot, showsRigging, true, false};
  request.background = background;
  request.cameraPosition = cameraPosition;
  request.cameraTarget = cameraTarget;
  request.fieldOfView = fieldOfView;
  request.cameraPreset = std::move(cameraPreset);
  request.explicitPoseDocument = std::move(explicitPoseDocument);
  return request;
}

std::optional<ExplicitPoseDocument> RenderCLIOptions::requestedPoseDocument() const {
  if (poseFilePath) {
    return loadPoseDocument(*poseFilePath);
  }
  if (rotations.empty()) {
    return std::nullopt;
  }
  ExplicitPoseDocument document = commandLinePoseDocument();
  // Validated here as well as in validateCombinations, so a request built from options that did
  // not come through parse gets the same pose check.
  document.validate(std::nullopt);
  return document;
}

ExplicitPoseDocument RenderCLIOptions::commandLinePoseDocument() const {
  ExplicitPoseDocument document;
  document.schema = std::string(ExplicitPoseDocument::kSchema);
  document.version = 1;
  document.modelSHA256 = std::nullopt;
  document.poses.push_back(ExplicitModelPose{"command-line", std::nullopt, rotations});
  return document;
}

}  // namespace orvanel
