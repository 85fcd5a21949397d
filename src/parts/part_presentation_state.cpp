#include "parts/part_presentation_state.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/json/object_reader.h"

namespace orvanel {

const PartPresentationState& PartPresentationState::defaultState() {
  static const PartPresentationState state;
  return state;
}

float PartPresentationState::normalizedAngleDegrees(float degrees) {
  if (!std::isfinite(degrees)) {
    return 0.0f;
  }
  float r = std::fmod(degrees, 360.0f);
  if (r > 180.0f) {
    r -= 360.0f;
  } else if (r < -180.0f) {
    r += 360.0f;
  }
  return r == 0.0f ? 0.0f : r;
}

std::vector<ModelNodePath> PartPresentationState::normalizedHiddenPaths(
    std::vector<ModelNodePath> paths) {
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  return paths;
}

nlohmann::json toJson(const PartPresentationState& state) {
  nlohmann::json result = nlohmann::json::object();
  if (state.selectedPartPath) {
    result["selectedPartPath"] = toJson(*state.selectedPartPath);
  }
  nlohmann::json hidden = nlohmann::json::array();
  for (const auto& path : state.hiddenPartPaths) {
    hidden.push_back(toJson(path));
  }
  result["hiddenPartPaths"] = std::move(hidden);
  if (state.isolatedPartPath) {
    result["isolatedPartPath"] = toJson(*state.isolatedPartPath);
  }
  result["showsDiagnosticColors"] = state.showsDiagnosticColors;
  if (state.articulationFingerprint) {
    result["articulationFingerprint"] = *state.articulationFingerprint;
  }
  result["articulationAngleDegrees"] = state.articulationAngleDegrees;
  return result;
}

PartPresentationState partPresentationStateFromJson(const nlohmann::json& value,
                                                    const std::string& path) {
  json::ObjectReader reader(value, path);
  PartPresentationState result;
  if (const nlohmann::json* selected = reader.find("selectedPartPath")) {
    result.selectedPartPath = modelNodePathFromJson(*selected, reader.keyPath("selectedPartPath"));
  }
  if (std::optional<json::ArrayReader> hidden = reader.optionalArray("hiddenPartPaths")) {
    std::vector<ModelNodePath> paths;
    for (std::size_t i = 0; i < hidden->size(); ++i) {
      paths.push_back(modelNodePathFromJson(hidden->at(i), hidden->elementPath(i)));
    }
    result.hiddenPartPaths = PartPresentationState::normalizedHiddenPaths(std::move(paths));
  }
  if (const nlohmann::json* isolated = reader.find("isolatedPartPath")) {
    result.isolatedPartPath = modelNodePathFromJson(*isolated, reader.keyPath("isolatedPartPath"));
  }
  result.showsDiagnosticColors = reader.optionalBool("showsDiagnosticColors").value_or(false);
  result.articulationFingerprint = reader.optionalString("articulationFingerprint");
  result.articulationAngleDegrees = PartPresentationState::normalizedAngleDegrees(
      reader.optionalFloat("articulationAngleDegrees").value_or(0.0f));
  return result;
}

}  // namespace orvanel
