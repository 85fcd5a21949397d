#pragma once

#include <map>
#include <string>
#include <variant>

namespace orvanel::import::fbx {

/// One value of an FBX animation dictionary: a number or a text.
using FbxAnimationValue = std::variant<double, std::string>;

/// One animation stack as the scene builder describes it: "id", "name", "startTime", "endTime",
/// "duration" and, when the frame rate is known, "framesPerSecond".
using FbxAnimationDictionary = std::map<std::string, FbxAnimationValue>;

}  // namespace orvanel::import::fbx
