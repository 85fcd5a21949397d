// libFuzzer target over the OBJ material normaliser: the input is read both as an MTL file and
// as an OBJ file whose mtllib references are looked up beside it (so an input can name itself
// as its library). Any input must be read or refused with an orvanel::Error, never crash, hang
// or allocate without bound. Built and run by fuzz/run_all.sh.
#include <cstdint>
#include <map>
#include <string>

#include "import/obj/obj_material_library.h"
#include "import/obj/obj_material_library_reader.h"
#include "import/obj/obj_resource_confinement.h"
#include "platform/error/error.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace obj = orvanel::import::obj;
  const std::filesystem::path library = orvanel::fuzz::writeScratchFile("input.mtl", data, size);
  const std::filesystem::path model = orvanel::fuzz::writeScratchFile("input.obj", data, size);
  try {
    std::map<std::string, obj::MaterialDefinition> materials;
    obj::parseMaterialLibrary(library, obj::canonicalRoots({orvanel::fuzz::scratchFolder()}),
                              materials);
  } catch (const orvanel::Error&) {
  }
  try {
    (void)obj::prepare(model, {});
  } catch (const orvanel::Error&) {
  }
  return 0;
}
