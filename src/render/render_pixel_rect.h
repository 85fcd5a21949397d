#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace orvanel {

/// A rectangle in whole pixels on a page or canvas; origin at the top-left corner, y growing
/// downwards.
struct RenderPixelRect {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;

  friend bool operator==(const RenderPixelRect&, const RenderPixelRect&) = default;
};

/// The JSON object with "x", "y", "width" and "height".
nlohmann::json toJson(const RenderPixelRect& rect);
/// Reads the four keys, all required JSON integers (12.5 and 12.0 are refused); other keys are
/// ignored. Throws json::JsonError naming the first failing key below `path`.
RenderPixelRect renderPixelRectFromJson(const nlohmann::json& value, std::string path = {});

}  // namespace orvanel
