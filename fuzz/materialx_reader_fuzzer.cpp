// libFuzzer target over the MaterialX reader: any input must read into a layer or fail with an
// orvanel::Error, never crash, hang or allocate without bound.
#include "import/usd/mtlx/materialx_layer_reader.h"
#include "layer_walk.h"
#include "platform/error/error.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const orvanel::import::usd::Layer layer = orvanel::import::usd::readMaterialxLayer(
        std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.mtlx");
    orvanel::fuzz::checkListedChildren(layer);
  } catch (const orvanel::Error&) {
  }
  return 0;
}
