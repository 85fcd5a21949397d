#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace orvanel {

/// A three-component vector of 32-bit floats with a JSON form: {"x": 1, "y": 2, "z": 3}.
struct CodableVector3 {
  float x = 0;
  float y = 0;
  float z = 0;

  /// Components compare as floats: 0 equals -0, and a NaN component makes vectors unequal.
  friend bool operator==(const CodableVector3&, const CodableVector3&) = default;
};

/// The JSON object with "x", "y" and "z"; each float is written in its own shortest text
/// (0.1f as 0.1).
nlohmann::json toJson(const CodableVector3& vector);

/// Reads "x", "y" and "z" in this order, each a JSON number rounded to the nearest float; other
/// keys are ignored. Throws json::JsonError naming the first missing or unusable key below
/// `path`.
CodableVector3 codableVector3FromJson(const nlohmann::json& value, std::string path = {});

}  // namespace orvanel
