/*
 * Checks how SceneKitOBJMaterialNormalization::apply rewrites scene materials from prepared
 * definitions, which are keyed by material name. Each test builds a scene whose nodes hold a
 * one-triangle geometry. The materials are shared pointers, so the test can inspect the same
 * objects after apply has changed them. The tests cover emission scaling, texture paths,
 * exact-name matching and an empty definition set.
 */
#include <gtest/gtest.h>

#include "import/scene_kit_obj_material_normalization.h"
#include "platform/scene/geometry.h"
#include "platform/scene/scene.h"
#include "support/temporary_test_directory.h"

namespace orvanel {
namespace {

using Normalization = SceneKitOBJMaterialNormalization;

// Builds three vertices and the single triangle 0, 1, 2. The shape is only there so that apply has
// a geometry to reach, and the materials are attached in the given order.
std::shared_ptr<sg::Geometry> geometryWith(std::vector<std::shared_ptr<sg::Material>> materials) {
  auto geometry = sg::Geometry::make(
      {sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3, {0, 0, 0, 1, 0, 0, 0, 1, 0})},
      {sg::GeometryElement::make(sg::PrimitiveType::triangles, {0, 1, 2})});
  geometry->setMaterials(std::move(materials));
  return geometry;
}

// The name is the key apply matches on. A material made without this helper stays unnamed.
std::shared_ptr<sg::Material> named(const std::string& name) {
  auto material = sg::Material::make();
  material->name = name;
  return material;
}

// The expected values show the emission split into a colour and an intensity. {2, 1, 0} becomes
// colour (1, 0.5, 0) with intensity 2, because its largest channel is divided out. {0.2, 0.1, 0}
// is already below 1, so it is kept with intensity 1. Black stays black with intensity 1.
TEST(ObjMaterialApplicationTest, EmissionScaleTable) {
  struct Case {
    glm::dvec3 emission;
    sg::Color color;
    double intensity;
  };
  const Case cases[] = {
      {{2, 1, 0}, {1, 0.5, 0, 1}, 2},
      {{0.2, 0.1, 0}, {0.2, 0.1, 0, 1}, 1},
      {{0, 0, 0}, {0, 0, 0, 1}, 1},
  };
  for (const Case& c : cases) {
    auto scene = sg::Scene::make();
    auto material = named("Glow");
    scene->rootNode()->addChild(sg::Node::make(geometryWith({material})));
    // operator[] creates the entry for "Glow", which is the exact name of the material placed in
    // the scene.
    Normalization::Prepared prepared;
    prepared.materials["Glow"].emission = c.emission;
    Normalization::apply(prepared, *scene);
    ASSERT_TRUE(material->emission.color());
    EXPECT_EQ(*material->emission.color(), c.color);
    EXPECT_DOUBLE_EQ(material->emission.intensity, c.intensity);
    // A matched material is switched to physically based lighting in every row, including the
    // black emission.
    EXPECT_EQ(material->lightingModel, sg::LightingModel::physicallyBased);
  }
}

TEST(ObjMaterialApplicationTest, TexturesAndExactNames) {
  testing::TemporaryTestDirectory dir;
  // The bytes are not an image, so only the recorded source path can be checked, not any decoded
  // pixels.
  const auto texture = dir.writeFile("glow.png", "not decodable");
  auto scene = sg::Scene::make();
  auto wood = named("Wood");
  auto lowercase = named("wood");
  auto unnamed = sg::Material::make();
  // The same three material objects sit in all three nodes, so apply meets each of them three
  // times. The expectations check only the state they end in.
  for (int i = 0; i < 3; ++i) {
    scene->rootNode()->addChild(sg::Node::make(geometryWith({wood, lowercase, unnamed})));
  }
  Normalization::Prepared prepared;
  auto& definition = prepared.materials["Wood"];
  definition.emission = {3, 0, 0};
  definition.emissionURL = texture;
  definition.diffuseURL = texture;
  Normalization::apply(prepared, *scene);

  // The emission texture replaces the colour; the intensity stays the colour's scale.
  ASSERT_TRUE(wood->emission.image());
  EXPECT_EQ(wood->emission.image()->sourcePath, texture.string());
  EXPECT_DOUBLE_EQ(wood->emission.intensity, 3.0);
  ASSERT_TRUE(wood->diffuse.image());
  // No normal map was given, so the normal slot must stay empty rather than reuse one of the other
  // textures.
  EXPECT_FALSE(wood->normal.hasContents());
  // "wood" differs from "Wood" only in case, and the third material has no name. Both keep the
  // default blinn model, so names must match exactly.
  EXPECT_EQ(lowercase->lightingModel, sg::LightingModel::blinn);
  EXPECT_EQ(unnamed->lightingModel, sg::LightingModel::blinn);
}

TEST(ObjMaterialApplicationTest, EmptyPreparedChangesNothing) {
  auto scene = sg::Scene::make();
  auto material = named("Wood");
  scene->rootNode()->addChild(sg::Node::make(geometryWith({material})));
  // {} is a Prepared with no material definitions.
  Normalization::apply({}, *scene);
  EXPECT_EQ(material->lightingModel, sg::LightingModel::blinn);
}

}  // namespace
}  // namespace orvanel
