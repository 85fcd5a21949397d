/*
 * Registers STL as a model reader. readStl loads the file within the request's budget, turns any
 * STL read failure into a no-drawable-geometry error, and wraps the scene with the request's
 * format.
 */
#include "import/stl/stl_reader.h"

#include <array>
#include <utility>

#include "import/common/scene_file_load_result.h"
#include "import/common/scene_load_error.h"
#include "import/stl/stl_load_error.h"
#include "import/stl/stl_scene_loader.h"

namespace orvanel::import::stl {
namespace {

constexpr std::array kFormats{ReadFormat{ModelFormat::stl, "STL", {}}};

}  // namespace

ModelSceneLoadResult readStl(const ModelLoadRequest& request) {
  orvanel::import::SceneFileLoadOptions options;
  options.budget = request.budget;
  orvanel::import::SceneFileLoad load;
  try {
    load = import::stl::loadStlScene(request.modelPath, options);
  } catch (const import::stl::StlLoadError&) {
    throw SceneLoadError::noDrawableGeometry(request.modelPath);
  }
  return sceneFileLoadResult(std::move(load), request.format);
}

// Pairs the single STL format entry with readStl and the failsWithoutGeometry rule; constinit
// makes it initialized at compile time.
constinit const ModelReader kReader{kFormats, failsWithoutGeometry(), readStl};

}  // namespace orvanel::import::stl
