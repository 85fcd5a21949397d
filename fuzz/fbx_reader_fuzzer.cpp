// libFuzzer target over the FBX reader: any input must load or fail with LoadError, never
// crash, hang or allocate without bound. Built by fuzz/CMakeLists.txt, run by fuzz/run_all.sh.
#include "import/fbx/fbx_load_error.h"
#include "import/fbx/fbx_loader.h"
#include "import/fbx/mesh_processing.h"
#include "import/fbx/scene_evaluation.h"

#include <algorithm>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const orvanel::import::fbx::Scene scene = orvanel::import::fbx::loadMemory({data, size});
    for (const orvanel::import::fbx::Mesh& mesh : scene.meshes) {
      std::vector<std::uint32_t> corners(3 * std::max<std::size_t>(1, mesh.maxFaceTriangles));
      for (const orvanel::import::fbx::Face& face : mesh.faces) {
        orvanel::import::fbx::triangulateFace(mesh, face, corners);
      }
    }
    if (!scene.animStacks.empty()) {
      orvanel::import::fbx::evaluateScene(scene, 0, 0.5);
    }
  } catch (const orvanel::import::fbx::detail::LoadError&) {
  }
  return 0;
}
