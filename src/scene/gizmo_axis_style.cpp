#include "scene/gizmo_axis_style.h"

#include <array>
#include <cstddef>

#include "platform/scene/geometry.h"
#include "platform/scene/node.h"
#include "platform/scene/text_geometry.h"

namespace orvanel {
namespace {

// glm::quat takes (w, x, y, z).
const std::array<GizmoAxisStyle, 3> kAxisStyles{{
    {{1.0f, 0.0f, 0.0f},
     image::NamedColor::systemRed,
     "X",
     glm::quat(0.7071068f, 0.0f, 0.0f, -0.7071068f)},
    {{0.0f, 1.0f, 0.0f}, image::NamedColor::systemGreen, "Y", glm::quat(1.0f, 0.0f, 0.0f, 0.0f)},
    {{0.0f, 0.0f, 1.0f},
     image::NamedColor::systemBlue,
     "Z",
     glm::quat(0.7071068f, 0.7071068f, 0.0f, 0.0f)},
}};

// Labels are set in the bold system font of size 1, curves flattened to 0.08, not extruded.
constexpr sg::TextGeometryStyle kLabelStyle{1.0, 0.08, 0.0};

}  // namespace

const GizmoAxisStyle& gizmoAxisStyle(ViewportAxis axis) {
  return kAxisStyles[static_cast<std::size_t>(axis)];
}

std::shared_ptr<sg::Node> makeGizmoNode(const std::string& name, const GizmoNodeSettings& settings,
                                        std::shared_ptr<sg::Geometry> geometry) {
  auto node = sg::Node::make(name);
  node->setGeometry(std::move(geometry));
  node->setRenderingOrder(settings.renderingOrder);
  node->setCategoryBitMask(settings.categoryBitMask);
  node->setCastsShadow(false);
  return node;
}

std::shared_ptr<sg::Node> makeGizmoLabel(ViewportAxis axis,
                                         const std::shared_ptr<sg::Material>& material,
                                         const glm::vec3& position, float scale,
                                         const std::string& name,
                                         const GizmoNodeSettings& settings) {
  auto text = sg::makeText(gizmoAxisStyle(axis).label, kLabelStyle);
  text->setMaterials({material});
  auto label = makeGizmoNode(name, settings, std::move(text));
  label->setPosition(glm::dvec3(position));
  label->setScale(glm::dvec3(static_cast<double>(scale)));
  label->setConstraints({sg::NodeConstraint::billboard});
  return label;
}

}  // namespace orvanel
