#include "scene/overlay_geometry.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/scene/node.h"
#include "platform/scene/parametric_shapes.h"
#include "scene/scene_colors.h"

namespace orvanel {
namespace {

void paint(sg::Geometry& geometry, image::NamedColor color, bool withEmission) {
  auto material = sg::Material::make();
  material->diffuse.contents = sceneColor(color);
  if (withEmission) {
    material->emission.contents = sceneColor(color);
  }
  geometry.setMaterials({material});
}

// The shortest turn that takes +Y onto the unit direction `u` (a half turn about z for −Y).
glm::quat turnFromUp(const glm::vec3& u) {
  const glm::vec3 up(0.0f, 1.0f, 0.0f);
  float cosine = glm::dot(up, u);
  if (cosine < -0.999999f) {
    return glm::quat(0.0f, 0.0f, 0.0f, 1.0f);
  }
  glm::vec3 axis(up.y * u.z - up.z * u.y, up.z * u.x - up.x * u.z, up.x * u.y - up.y * u.x);
  return glm::normalize(glm::quat(1.0f + cosine, axis.x, axis.y, axis.z));
}

}  // namespace

std::shared_ptr<sg::Node> makeLine(const glm::dvec3& a, const glm::dvec3& b,
                                   image::NamedColor color) {
  auto positions = sg::GeometrySource::make(
      sg::GeometrySemantic::vertex, 3,
      {static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z),
       static_cast<float>(b.x), static_cast<float>(b.y), static_cast<float>(b.z)});
  auto element = sg::GeometryElement::make(sg::PrimitiveType::line, {0, 1});
  auto geometry = sg::Geometry::make({positions}, {element});
  paint(*geometry, color, true);
  return sg::Node::make(geometry);
}

std::shared_ptr<sg::Node> makeAxis(const glm::dvec3& a, const glm::dvec3& b, double radius,
                                   image::NamedColor color) {
  glm::vec3 d = glm::vec3(b) - glm::vec3(a);
  float h = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);

  auto shaftGeometry = sg::makeCylinder(radius, h);
  paint(*shaftGeometry, color, true);
  auto shaft = sg::Node::make(shaftGeometry);
  shaft->setPosition((a + b) / 2.0);
  glm::vec3 u = d / std::max(h, 0.0001f);
  glm::quat orientation = turnFromUp(u);
  shaft->setFloatOrientation(orientation);

  auto headGeometry = sg::makeCone(0.0, 3.2 * radius, 9.0 * radius);
  paint(*headGeometry, color, true);
  auto head = sg::Node::make(headGeometry);
  head->setPosition(b);
  head->setFloatOrientation(orientation);

  auto group = sg::Node::make();
  group->addChild(shaft);
  group->addChild(head);
  return group;
}

std::shared_ptr<sg::Node> makeJointMarker(const glm::dvec3& position, double radius) {
  auto geometry = sg::makeSphere(radius);
  paint(*geometry, image::NamedColor::systemYellow, false);
  auto node = sg::Node::make(geometry);
  node->setPosition(position);
  return node;
}

std::shared_ptr<sg::Node> makeVertexPointNode(const sg::Node& geometryNode,
                                              const sg::Node* coordinateNode) {
  const auto& geometry = geometryNode.geometry();
  if (!geometry) {
    return nullptr;
  }
  std::shared_ptr<sg::GeometrySource> vertices =
      geometry->firstSource(sg::GeometrySemantic::vertex);
  if (!vertices || vertices->vectorCount() == 0 ||
      vertices->vectorCount() >
          static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    return nullptr;
  }
  std::vector<std::uint32_t> indices(vertices->vectorCount());
  std::iota(indices.begin(), indices.end(), 0u);
  auto element = sg::GeometryElement::make(sg::PrimitiveType::point, std::move(indices));
  element->setPointSize(6.0);
  element->setMinimumPointScreenSpaceRadius(2.0);
  element->setMaximumPointScreenSpaceRadius(5.0);
  auto points = sg::Geometry::make({vertices}, {element});
  auto material = sg::Material::make();
  material->lightingModel = sg::LightingModel::constant;
  material->diffuse.contents = sceneColor(image::NamedColor::systemRed);
  material->emission.contents = sceneColor(image::NamedColor::systemRed);
  material->readsFromDepthBuffer = true;
  material->writesToDepthBuffer = false;
  points->setMaterials({material});
  auto node = sg::Node::make(points);
  node->setTransform(geometryNode.convertTransformTo(glm::dmat4(1.0), coordinateNode));
  return node;
}

}  // namespace orvanel
