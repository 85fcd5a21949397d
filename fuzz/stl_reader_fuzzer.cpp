// libFuzzer target over our own STL reader: any input must load or fail with an orvanel::Error,
// never crash, hang or allocate without bound. Built and run by fuzz/run_all.sh.
#include <cstdint>

#include "import/stl/stl_scene_loader.h"
#include "platform/error/error.h"
#include "platform/scene/node.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = orvanel::fuzz::writeScratchFile("fuzz.stl", data, size);
  try {
    // Touch what a render reads first: bounds of every geometry in the tree.
    orvanel::import::stl::loadStlScene(file, {}).scene->rootNode()->subtreeBoundingBox(true);
  } catch (const orvanel::Error&) {
  }
  return 0;
}
