// libFuzzer target over the SCN reader: any input must load or fail with an orvanel::Error (the
// reader's ScnLoadError), never crash, hang or allocate without bound. Built and run by
// fuzz/run_all.sh.
#include <cstdint>
#include <span>

#include "import/scn/scn_scene_loader.h"
#include "platform/error/error.h"
#include "platform/scene/node.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const orvanel::import::SceneFileLoad load =
        orvanel::import::scn::loadScnSceneFromBytes({data, size}, "fuzz.scn", {});
    // Touch what a render reads first: bounds of every geometry in the tree.
    load.scene->rootNode()->subtreeBoundingBox(true);
  } catch (const orvanel::Error&) {
  }
  return 0;
}
