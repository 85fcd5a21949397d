#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace orvanel {

/// What the transform gizmo acts on: a model instance's root, a model instance's rigid
/// articulation, or the scene group. Model instances are named by their UUID text.
struct ViewportTransformTarget {
  enum class Kind { model, articulation, scene };

  Kind kind = Kind::scene;
  std::string modelID;  // empty for the scene

  static ViewportTransformTarget model(std::string id) { return {Kind::model, std::move(id)}; }
  static ViewportTransformTarget articulation(std::string id) {
    return {Kind::articulation, std::move(id)};
  }
  static ViewportTransformTarget scene() { return {Kind::scene, {}}; }

  friend bool operator==(const ViewportTransformTarget&, const ViewportTransformTarget&) = default;
};

}  // namespace orvanel

/// Hashes a target by its kind and model id, agreeing with `==`.
template <>
struct std::hash<orvanel::ViewportTransformTarget> {
  std::size_t operator()(const orvanel::ViewportTransformTarget& target) const noexcept {
    return std::hash<std::string>{}(target.modelID) * 3 + static_cast<std::size_t>(target.kind);
  }
};
