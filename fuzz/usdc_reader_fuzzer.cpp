// libFuzzer target over the USDC (crate) reader: any input must read into a layer or fail with
// the reader's error, never crash, hang or allocate without bound. Built and run by
// fuzz/run_all.sh.
#include "import/usd/crate/usdc_layer_reader.h"
#include "platform/error/error.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const orvanel::import::usd::Layer layer =
        orvanel::import::usd::readUsdcLayer({data, size}, "fuzz.usdc");
    // Touch what later stages read first.
    (void)layer.upAxis();
    (void)layer.specCount();
  } catch (const orvanel::Error&) {
  }
  return 0;
}
