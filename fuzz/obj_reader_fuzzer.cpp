// libFuzzer target over our own OBJ reader: any input must load, be handed back for the general
// importer (nothing returned), or fail with an orvanel::Error, never crash, hang or allocate
// without bound. Built and run by fuzz/run_all.sh.
#include <cstdint>

#include "import/obj/obj_scene_loader.h"
#include "platform/error/error.h"
#include "platform/scene/node.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = orvanel::fuzz::writeScratchFile("fuzz.obj", data, size);
  try {
    orvanel::memory::WorkBudget budget = orvanel::memory::WorkBudget::forModelFile(file);
    if (auto load = orvanel::import::obj::tryLoadObjScene(file, budget)) {
      // Touch what a render reads first: bounds of every geometry in the tree.
      load->scene->rootNode()->subtreeBoundingBox(true);
    }
  } catch (const orvanel::Error&) {
  }
  return 0;
}
