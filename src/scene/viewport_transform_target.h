#pragma once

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
