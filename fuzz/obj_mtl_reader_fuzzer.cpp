// libFuzzer target over the OBJ material normaliser: the input is read both as an MTL file and
// as an OBJ file whose mtllib references are looked up beside it (so an input can name itself
// as its library). Any input must be read or refused with an orvanel::Error, never crash, hang
// or allocate without bound. Built and run by fuzz/run_all.sh.
#include <cstdint>
#include <map>
#include <string>

#include "import/obj/obj_material_library.h"
#include "platform/error/error.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Normalization = orvanel::import::obj::ObjMaterialLibrary;
  const std::filesystem::path library = orvanel::fuzz::writeScratchFile("input.mtl", data, size);
  const std::filesystem::path model = orvanel::fuzz::writeScratchFile("input.obj", data, size);
  try {
    std::map<std::string, Normalization::MaterialDefinition> materials;
    Normalization::parseMaterialLibrary(
        library, Normalization::canonicalRoots({orvanel::fuzz::scratchFolder()}), materials);
  } catch (const orvanel::Error&) {
  }
  try {
    (void)Normalization::prepare(model, {});
  } catch (const orvanel::Error&) {
  }
  return 0;
}
