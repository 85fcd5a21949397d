/*
 * Converts an RGBA colour to and from a JSON object with the numeric keys red, green, blue and
 * alpha.
 */
#include "render/render_rgba_color.h"

#include <nlohmann/json.hpp>

#include "platform/json/object_reader.h"

namespace orvanel {

nlohmann::json toJson(const RenderRGBAColor& color) {
  return {{"red", color.red}, {"green", color.green}, {"blue", color.blue}, {"alpha", color.alpha}};
}

RenderRGBAColor renderRGBAColorFromJson(const nlohmann::json& value, std::string path) {
  const json::ObjectReader reader(value, std::move(path));
  RenderRGBAColor color;
  // Each component is read as any number, with no 0 to 1 check. Alpha is required here even though
  // the struct defaults it to 1.
  color.red = reader.requiredDouble("red");
  color.green = reader.requiredDouble("green");
  color.blue = reader.requiredDouble("blue");
  color.alpha = reader.requiredDouble("alpha");
  return color;
}

}  // namespace orvanel
