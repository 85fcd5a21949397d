#include "import/usd/usd_scene_loader.h"

#include "import/usd/crate/usdc_layer_reader.h"
#include "import/usd/mtlx/materialx_layer_reader.h"
#include "import/usd/usd_stage_loader.h"
#include "import/usd/usda/usda_parse_error.h"
#include "import/usd/usda/usda_reader.h"
#include "platform/error/error.h"

namespace orvanel::import::usd {
namespace {

// Each layer is charged to the stage's budget every time it is read: a text layer (USDA or
// MaterialX) by its length, a crate layer by what it decodes to.
Layer readLayer(std::string_view bytes, const std::string& identifier, memory::WorkBudget& budget) {
  if (bytes.starts_with("#usda")) {
    budget.charge(memory::WorkBudget::Measure::decodedBytes, bytes.size());
    try {
      return readUsdaLayer(bytes, identifier);
    } catch (const detail::UsdaParseError& error) {
      // The load error names the file; the reason keeps the problem and where it is.
      throw Error(error.problem() + " at line " + std::to_string(error.line()) + ", column " +
                  std::to_string(error.column()));
    }
  }
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           bytes.size());
  if (isUsdcData(data)) {
    return readUsdcLayer(data, identifier, budget);
  }
  if (looksLikeXml(bytes)) {
    // A MaterialX document read as a layer, charged by its length as text layers are (the
    // reader charges the copies of networks it makes as nodes).
    budget.charge(memory::WorkBudget::Measure::decodedBytes, bytes.size());
    return readMaterialxLayer(bytes, identifier, &budget);
  }
  throw Error("it is neither USDA text, a USDC file nor a USDZ package");
}

}  // namespace

orvanel::import::SceneFileLoad loadUsdScene(const std::filesystem::path& file,
                                            const import::SceneFileLoadOptions& options) {
  memory::WorkBudget& budget = *options.budget;
  return loadUsdStage(file, options,
                      [&budget](std::string_view bytes, const std::string& identifier) {
                        return readLayer(bytes, identifier, budget);
                      });
}

}  // namespace orvanel::import::usd
