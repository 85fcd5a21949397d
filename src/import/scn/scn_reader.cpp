#include "import/scn/scn_reader.h"

#include <array>
#include <string_view>

#include "import/common/scene_file_load_result.h"
#include "import/scn/scn_scene_loader.h"

namespace orvanel::import::scn {
namespace {

// The scene archives that reference nodes bring in are staged as OBJ's material libraries are.
constexpr std::string_view kReferencedArchives[] = {"scn"};
constexpr std::array kFormats{
    ReadFormat{ModelFormat::scn, "SCN",
               StagingPlan{StagingPlan::Copy::assetFolders, kReferencedArchives, {}, false}}};

}  // namespace

ModelSceneLoadResult readScn(const ModelLoadRequest& request) {
  return sceneFileLoadResult(
      orvanel::import::scn::loadScnScene(request.modelPath, sceneFileLoadOptions(request)),
      request.format);
}

constinit const ModelReader kReader{kFormats, warnsWhenNothingDrawn("scn.nothing-drawn", "scene"),
                                    readScn};

}  // namespace orvanel::import::scn
