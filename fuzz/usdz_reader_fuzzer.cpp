// libFuzzer target over the USDZ package reader and stage loading: any input must be read or
// refused with an orvanel::Error, never crash, hang or allocate without bound. The input is
// read as a package in memory, then loaded as a model file (USDZ, USDA or USDC by content)
// through composition and conversion. Built and run by fuzz/run_all.sh.
#include <cstdint>
#include <memory>
#include <string>

#include "import/usd/usd_scene_loader.h"
#include "import/usd/usdz/usdz_package.h"
#include "platform/error/error.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
  try {
    const auto package = orvanel::import::usd::UsdzPackage::read(bytes, "input.usdz");
    for (const auto& entry : package.entries()) {
      (void)package.find(entry.name);
      if (orvanel::import::usd::isPackageFileName(entry.name)) {
        try {
          (void)package.nested(entry);
        } catch (const orvanel::Error&) {
        }
      }
    }
  } catch (const orvanel::Error&) {
  }
  const std::filesystem::path model =
      orvanel::fuzz::writeScratchFile("model.usdz", bytes->data(), bytes->size());
  try {
    (void)orvanel::import::usd::loadUsdScene(model, {});
  } catch (const orvanel::Error&) {
  }
  return 0;
}
