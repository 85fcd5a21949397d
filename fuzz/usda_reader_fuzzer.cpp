// libFuzzer target over the USDA reader: any input must read into a layer or fail with an
// orvanel::Error, never crash, hang or allocate without bound.
#include "import/usd/usda/usda_reader.h"
#include "layer_walk.h"
#include "platform/error/error.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const orvanel::import::usd::Layer layer = orvanel::import::usd::readUsdaLayer(
        std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.usda");
    orvanel::fuzz::checkListedChildren(layer);
  } catch (const orvanel::Error&) {
  }
  return 0;
}
