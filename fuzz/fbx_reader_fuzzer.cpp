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
    const orvanel::fbx::Scene scene = orvanel::fbx::loadMemory({data, size});
    for (const orvanel::fbx::Mesh& mesh : scene.meshes) {
      std::vector<std::uint32_t> corners(3 * std::max<std::size_t>(1, mesh.maxFaceTriangles));
      for (const orvanel::fbx::Face& face : mesh.faces) {
        orvanel::fbx::triangulateFace(mesh, face, corners);
      }
    }
    if (!scene.animStacks.empty()) {
      orvanel::fbx::evaluateScene(scene, 0, 0.5);
    }
  } catch (const orvanel::fbx::LoadError&) {
  }
  return 0;
}
