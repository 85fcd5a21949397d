#include "parts/local_rotation_degrees.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

#include "parts/model_pose_contract_error.h"
#include "platform/json/object_reader.h"
#include "platform/text/c_locale_number_parsing.h"
#include "platform/text/split.h"
#include "platform/text/whitespace.h"

namespace orvanel {
namespace {

std::optional<double>& angleFor(LocalRotationDegrees& degrees, ViewportAxis axis) {
  switch (axis) {
    case ViewportAxis::x:
      return degrees.x;
    case ViewportAxis::y:
      return degrees.y;
    case ViewportAxis::z:
      break;
  }
  return degrees.z;
}

}  // namespace

LocalRotationDegrees LocalRotationDegrees::parseAxisSpec(std::string_view spec) {
  const auto invalidSpec = [&] {
    return ModelPoseContractError::invalidAxisSpec(std::string(spec));
  };
  const std::vector<std::string_view> pieces = text::splitKeepingEmptyPieces(spec, ',');
  // Every piece is checked for blankness before any is interpreted.
  for (const std::string_view piece : pieces) {
    if (text::isBlank(piece))
      throw invalidSpec();
  }
  LocalRotationDegrees degrees;
  for (const std::string_view piece : pieces) {
    const std::size_t equals = piece.find('=');
    if (equals == std::string_view::npos || piece.find('=', equals + 1) != std::string_view::npos) {
      throw invalidSpec();
    }
    const std::string_view key = text::trimmedOfWhitespaceAndNewlines(piece.substr(0, equals));
    const std::string_view value = text::trimmedOfWhitespaceAndNewlines(piece.substr(equals + 1));
    const std::optional<ViewportAxis> axis = viewportAxisFromRawValue(key);
    if (!axis || value.empty())
      throw invalidSpec();
    std::optional<double>& angle = angleFor(degrees, *axis);
    if (angle)
      throw ModelPoseContractError::duplicateAxis(*axis);
    const std::optional<double> number = text::parseCLocaleDouble(value);
    if (!number || !std::isfinite(*number)) {
      throw ModelPoseContractError::invalidAngle(*axis, std::string(value));
    }
    angle = number;
  }
  degrees.validate();
  return degrees;
}

void LocalRotationDegrees::validate() const {
  if (!x && !y && !z)
    throw ModelPoseContractError::noRotationAxes();
  for (const auto& [axis, angle] : {std::pair{ViewportAxis::x, x}, std::pair{ViewportAxis::y, y},
                                    std::pair{ViewportAxis::z, z}}) {
    if (angle && !std::isfinite(*angle))
      throw ModelPoseContractError::nonFiniteAngle(axis);
  }
}

std::array<std::pair<ViewportAxis, double>, 3> LocalRotationDegrees::resolvedInXYZOrder() const {
  return {{{ViewportAxis::x, x.value_or(0)},
           {ViewportAxis::y, y.value_or(0)},
           {ViewportAxis::z, z.value_or(0)}}};
}

nlohmann::json toJson(const LocalRotationDegrees& degrees) {
  degrees.validate();
  nlohmann::json object = nlohmann::json::object();
  if (degrees.x)
    object["x"] = *degrees.x;
  if (degrees.y)
    object["y"] = *degrees.y;
  if (degrees.z)
    object["z"] = *degrees.z;
  return object;
}

LocalRotationDegrees localRotationDegreesFromJson(const nlohmann::json& value, std::string path) {
  const json::ObjectReader reader(value, std::move(path));
  LocalRotationDegrees degrees;
  degrees.x = reader.optionalDouble("x");
  degrees.y = reader.optionalDouble("y");
  degrees.z = reader.optionalDouble("z");
  try {
    degrees.validate();
  } catch (const ModelPoseContractError& error) {
    json::failInvalidValue(reader.path(), error.description());
  }
  return degrees;
}

}  // namespace orvanel
