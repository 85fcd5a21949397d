#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace orvanel {

/// An sRGB colour with opacity; each component nominally 0 to 1 (not checked here: renderers that
/// need a range check it themselves).
struct RenderRGBAColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  friend bool operator==(const RenderRGBAColor&, const RenderRGBAColor&) = default;
};

/// The JSON object with "red", "green", "blue" and "alpha".
nlohmann::json toJson(const RenderRGBAColor& color);
/// Reads the four keys, all required numbers; other keys are ignored. Throws json::JsonError
/// naming the first failing key below `path`.
RenderRGBAColor renderRGBAColorFromJson(const nlohmann::json& value, std::string path = {});

}  // namespace orvanel
