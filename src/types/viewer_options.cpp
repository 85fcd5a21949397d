#include "types/viewer_options.h"

#include <nlohmann/json.hpp>
#include <string>

#include "platform/json/object_reader.h"

namespace orvanel {

ViewerOptions viewerOptionsFromJson(const nlohmann::json& value, std::string path) {
  const json::ObjectReader reader(value, std::move(path));
  ViewerOptions options;
  if (const auto mode = reader.optionalString("surfaceMode")) {
    const auto parsed = surfaceModeFromRawValue(*mode);
    if (!parsed) {
      reader.failInvalidValue("surfaceMode", "Use textured, untextured, transparent, or mesh.");
    }
    options.surfaceMode = *parsed;
  }
  options.showsPivot = reader.optionalBool("showsPivot").value_or(options.showsPivot);
  options.showsRigging = reader.optionalBool("showsRigging").value_or(options.showsRigging);
  options.showsSelectionFrame =
      reader.optionalBool("showsSelectionFrame").value_or(options.showsSelectionFrame);
  options.showsWorldAxes = reader.optionalBool("showsWorldAxes").value_or(options.showsWorldAxes);
  return options;
}

nlohmann::json toJson(const ViewerOptions& options) {
  nlohmann::json value = nlohmann::json::object();
  value["surfaceMode"] = std::string(rawValue(options.surfaceMode));
  value["showsPivot"] = options.showsPivot;
  value["showsRigging"] = options.showsRigging;
  value["showsSelectionFrame"] = options.showsSelectionFrame;
  value["showsWorldAxes"] = options.showsWorldAxes;
  return value;
}

}  // namespace orvanel
