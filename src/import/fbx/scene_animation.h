#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvanel::import::fbx {

enum class Interpolation { constant, linear, cubic };

struct Keyframe {
  double time = 0.0;  // seconds
  double value = 0.0;
  Interpolation interpolation = Interpolation::linear;
  double rightSlope = 0.0;     // per second
  double nextLeftSlope = 0.0;  // per second
};

struct AnimCurve {
  std::uint32_t elementId = 0;
  std::string name;
  std::vector<Keyframe> keyframes;
};

/// Animation of one property of one element: up to three components, each a default value and
/// an optional curve.
struct AnimCurveNode {
  std::uint32_t elementId = 0;
  std::string name;
  std::optional<std::size_t> targetNode;  // the animated node, when a node is animated
  std::string targetProperty;             // "Lcl Translation", "Visibility", ...
  double defaults[3] = {0.0, 0.0, 0.0};
  std::optional<std::size_t> curves[3];
};

struct AnimLayer {
  std::uint32_t elementId = 0;
  std::string name;
  double weight = 1.0;
  std::vector<std::size_t> curveNodes;
};

struct AnimStack {
  std::uint32_t elementId = 0;
  std::string name;
  double timeBegin = 0.0;  // seconds
  double timeEnd = 0.0;
  std::vector<std::size_t> layers;
  /// Whether the stack animates anything (has at least one layer).
  bool hasAnimation() const { return !layers.empty(); }
};

}  // namespace orvanel::import::fbx
