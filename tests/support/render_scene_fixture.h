#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/image/rgba_image.h"
#include "platform/scene/camera.h"
#include "platform/scene/geometry.h"
#include "platform/scene/material.h"
#include "platform/scene/node.h"
#include "platform/scene/scene.h"

namespace orvanel::gpu::testing {

using Rgba = std::array<std::uint8_t, 4>;

inline Rgba pixelAt(const image::RgbaImage& image, int x, int y) {
  const std::uint8_t* p = image.pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

/// A scene with a camera at the origin looking along −Z with a 90° field of view: at distance 1
/// the view spans −1 … 1 in x and y (for a square viewport).
struct SceneFixture {
  std::shared_ptr<sg::Scene> scene = sg::Scene::make();
  std::shared_ptr<sg::Node> camera = sg::Node::make("camera");

  SceneFixture() {
    auto lens = sg::Camera::make();
    lens->fieldOfView = 90;
    lens->zNear = 0.001;
    lens->zFar = 10000;
    camera->setCamera(lens);
  }

  /// A constant-lit material of the sRGB colour.
  static std::shared_ptr<sg::Material> constantMaterial(sg::Color color) {
    auto material = sg::Material::make();
    material->lightingModel = sg::LightingModel::constant;
    material->diffuse.contents = color;
    return material;
  }

  /// A square from (−half, −half) to (half, half) in the node's XY plane facing +Z, with texture
  /// coordinates (0, 0) at the top-left corner and normals +Z.
  static std::shared_ptr<sg::Geometry> quad(double half, std::shared_ptr<sg::Material> material) {
    const float h = static_cast<float>(half);
    auto positions = sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3,
                                              {-h, -h, 0, h, -h, 0, h, h, 0, -h, h, 0});
    auto normals = sg::GeometrySource::make(sg::GeometrySemantic::normal, 3,
                                            {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
    auto texcoords =
        sg::GeometrySource::make(sg::GeometrySemantic::texcoord, 2, {0, 1, 1, 1, 1, 0, 0, 0});
    auto element = sg::GeometryElement::make(sg::PrimitiveType::triangles, {0, 1, 2, 0, 2, 3});
    auto geometry = sg::Geometry::make({positions, normals, texcoords}, {element});
    geometry->setMaterials({std::move(material)});
    return geometry;
  }

  /// Adds a node showing the geometry at the position under `parent` (the root when null).
  std::shared_ptr<sg::Node> add(std::shared_ptr<sg::Geometry> geometry, glm::dvec3 position,
                                const std::shared_ptr<sg::Node>& parent = nullptr) {
    auto node = sg::Node::make(std::move(geometry));
    node->setPosition(position);
    (parent ? parent : scene->rootNode())->addChild(node);
    return node;
  }
};

/// Pixels whose alpha is not zero.
inline int coveredPixels(const image::RgbaImage& image) {
  int count = 0;
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
    count += image.pixels[i] != 0;
  }
  return count;
}

}  // namespace orvanel::gpu::testing
