/*
 * Registers the PLY reader. kReader ties the single PLY format entry to readPly, which reads the
 * file under the request's budget and builds a result labelled with the request's format. A file
 * the reader cannot parse is reported as one without drawable geometry.
 */
#include "import/ply/ply_reader.h"

#include <array>
#include <utility>

#include "import/common/scene_file_load_result.h"
#include "import/common/scene_load_error.h"
#include "import/ply/ply_load_error.h"
#include "import/ply/ply_scene_loader.h"

namespace orvanel::import::ply {
namespace {

constexpr std::array kFormats{ReadFormat{ModelFormat::ply, "PLY", {}}};

}  // namespace

ModelSceneLoadResult readPly(const ModelLoadRequest& request) {
  orvanel::import::SceneFileLoadOptions options;
  options.budget = request.budget;
  orvanel::import::SceneFileLoad load;
  try {
    load = import::ply::loadPlyScene(request.modelPath, options);
  } catch (const import::ply::PlyLoadError&) {
    // Only PlyLoadError becomes noDrawableGeometry; every other exception leaves readPly
    // untouched.
    throw SceneLoadError::noDrawableGeometry(request.modelPath);
  }
  return sceneFileLoadResult(std::move(load), request.format);
}

constinit const ModelReader kReader{kFormats, failsWithoutGeometry(), readPly};

}  // namespace orvanel::import::ply
