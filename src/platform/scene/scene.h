#pragma once

#include <memory>
#include <optional>

#include "platform/scene/color.h"
#include "platform/scene/node.h"

namespace orvanel::sg {

/// A scene: a root node and the background drawn behind it. Held by shared pointer.
class Scene {
 public:
  Scene() : root_(Node::make()) {}
  static std::shared_ptr<Scene> make() { return std::make_shared<Scene>(); }

  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::shared_ptr<Node>& rootNode() const { return root_; }

  /// The background: nothing (the renderer's clear background), or a colour (the clear colour,
  /// `Color::clear()`, gives a transparent background too).
  const std::optional<Color>& background() const { return background_; }
  void setBackground(std::optional<Color> background) { background_ = background; }

  /// The up-axis attribute of a loaded scene file (the direction the file calls up), or nothing
  /// when the file states none.
  const std::optional<glm::dvec3>& upAxis() const { return upAxis_; }
  void setUpAxis(std::optional<glm::dvec3> upAxis) { upAxis_ = upAxis; }

 private:
  std::shared_ptr<Node> root_;
  std::optional<Color> background_;
  std::optional<glm::dvec3> upAxis_;
};

}  // namespace orvanel::sg
