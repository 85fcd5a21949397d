/*
 * Converts a pixel rectangle to and from a JSON object with the integer keys x, y, width and
 * height.
 */
#include "render/render_pixel_rect.h"

#include <nlohmann/json.hpp>

#include "platform/json/object_reader.h"

namespace orvanel {

nlohmann::json toJson(const RenderPixelRect& rect) {
  return {{"x", rect.x}, {"y", rect.y}, {"width", rect.width}, {"height", rect.height}};
}

RenderPixelRect renderPixelRectFromJson(const nlohmann::json& value, std::string path) {
  const json::ObjectReader reader(value, std::move(path));
  RenderPixelRect rect;
  // The keys are read in this order, so an error names the first of them that fails.
  rect.x = reader.requiredInteger<std::int64_t>("x");
  rect.y = reader.requiredInteger<std::int64_t>("y");
  rect.width = reader.requiredInteger<std::int64_t>("width");
  rect.height = reader.requiredInteger<std::int64_t>("height");
  return rect;
}

}  // namespace orvanel
