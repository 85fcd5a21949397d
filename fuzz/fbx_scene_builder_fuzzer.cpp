// libFuzzer target over the FBX scene builder: the input is written as an FBX file and built
// into a scene graph (reading, geometry, materials and texture lookup beside the file, node
// tree or flattened animated build). Any input must build or fail with an orvanel::Error, never
// crash, hang or allocate without bound. Built and run by fuzz/run_all.sh.
#include <cstdint>

#include "import/fbx/fbx_scene_builder.h"
#include "platform/error/error.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path model = orvanel::fuzz::writeScratchFile("model.fbx", data, size);
  try {
    (void)orvanel::import::fbx::FbxSceneBuilder::loadScene(model, {});
  } catch (const orvanel::Error&) {
  }
  return 0;
}
