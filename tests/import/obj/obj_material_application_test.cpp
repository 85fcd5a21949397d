/*
 * Checks how prepared OBJ material data is written onto a scene's materials: apply uses the
 * definitions in Prepared::materials, and applySurfaces uses the values in Prepared::surfaces,
 * each matching scene materials by name. Every test builds nodes whose one-triangle geometry
 * carries named materials, runs one of the two functions with a TextureCache, and reads the same
 * material objects back through its own pointers. A material whose name matches no entry, or that
 * has no name, keeps the Blinn model it was made with.
 */
#include <gtest/gtest.h>

#include "import/obj/obj_material_library.h"
#include "import/obj/obj_resource_confinement.h"
#include "platform/image/png_codec.h"
#include "platform/scene/geometry.h"
#include "platform/scene/scene.h"
#include "support/temporary_test_directory.h"

namespace orvanel::import::obj {
namespace {

// One triangle over three positions gives the node geometry to carry the given materials; the
// caller keeps the material pointers and reads the results through them.
std::shared_ptr<sg::Geometry> geometryWith(std::vector<std::shared_ptr<sg::Material>> materials) {
  auto geometry = sg::Geometry::make(
      {sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3, {0, 0, 0, 1, 0, 0, 0, 1, 0})},
      {sg::GeometryElement::make(sg::PrimitiveType::triangles, {0, 1, 2})});
  geometry->setMaterials(std::move(materials));
  return geometry;
}

std::shared_ptr<sg::Material> named(const std::string& name) {
  auto material = sg::Material::make();
  material->name = name;
  return material;
}

TEST(ObjMaterialApplicationTest, EmissionScaleTable) {
  struct Case {
    glm::dvec3 emission;
    sg::Color color;
    double intensity;
  };
  // Emission above 1 is split into its largest component, used as intensity, and the emission
  // divided by it, used as colour: (2,1,0) gives (1,0.5,0) at intensity 2. Emission no brighter
  // than 1, black included, is kept as the colour at intensity 1.
  const Case cases[] = {
      {{2, 1, 0}, {1, 0.5, 0, 1}, 2},
      {{0.2, 0.1, 0}, {0.2, 0.1, 0, 1}, 1},
      {{0, 0, 0}, {0, 0, 0, 1}, 1},
  };
  for (const Case& c : cases) {
    auto scene = sg::Scene::make();
    auto material = named("Glow");
    scene->rootNode()->addChild(sg::Node::make(geometryWith({material})));
    Prepared prepared;
    prepared.materials["Glow"].emission = c.emission;
    orvanel::import::TextureCache images;
    apply(prepared, *scene, images);
    ASSERT_TRUE(material->emission.color());
    EXPECT_EQ(*material->emission.color(), c.color);
    EXPECT_DOUBLE_EQ(material->emission.intensity, c.intensity);
    // Applying a definition sets the physically based model even when the emission is black.
    EXPECT_EQ(material->lightingModel, sg::LightingModel::physicallyBased);
  }
}

TEST(ObjMaterialApplicationTest, TexturesAndExactNames) {
  testing::TemporaryTestDirectory dir;
  // These bytes are not a PNG, yet the emission and diffuse slots below still receive an image
  // carrying this path.
  const auto texture = dir.writeFile("glow.png", "not decodable");
  auto scene = sg::Scene::make();
  auto wood = named("Wood");
  auto lowercase = named("wood");
  auto unnamed = sg::Material::make();
  // All three nodes share the same three materials, so apply meets each of them three times.
  for (int i = 0; i < 3; ++i) {
    scene->rootNode()->addChild(sg::Node::make(geometryWith({wood, lowercase, unnamed})));
  }
  Prepared prepared;
  auto& definition = prepared.materials["Wood"];
  definition.emission = {3, 0, 0};
  definition.emissionPath = texture;
  definition.diffusePath = texture;
  orvanel::import::TextureCache images;
  apply(prepared, *scene, images);

  // The emission texture replaces the colour; the intensity stays the colour's scale.
  ASSERT_TRUE(wood->emission.image());
  EXPECT_EQ(wood->emission.image()->sourcePath, texture.string());
  EXPECT_DOUBLE_EQ(wood->emission.intensity, 3.0);
  ASSERT_TRUE(wood->diffuse.image());
  EXPECT_FALSE(wood->normal.hasContents());
  // Names match exactly: 'wood' differs from 'Wood' only in case and stays untouched, as does the
  // nameless material.
  EXPECT_EQ(lowercase->lightingModel, sg::LightingModel::blinn);
  EXPECT_EQ(unnamed->lightingModel, sg::LightingModel::blinn);
}

TEST(ObjMaterialApplicationTest, EmptyPreparedChangesNothing) {
  auto scene = sg::Scene::make();
  auto material = named("Wood");
  scene->rootNode()->addChild(sg::Node::make(geometryWith({material})));
  orvanel::import::TextureCache images;
  apply({}, *scene, images);
  EXPECT_EQ(material->lightingModel, sg::LightingModel::blinn);
}

TEST(ObjMaterialApplicationTest, SurfacesAsTheSceneLoaderWouldReadThem) {
  testing::TemporaryTestDirectory dir;
  // This is a decodable 2x2 PNG under the allowed root, so the transparent map below gets pixels.
  const std::vector<std::uint8_t> png = image::encodePng(image::RgbaImage(2, 2));
  const auto texture = dir.writeFile("t.png", std::string(png.begin(), png.end()));
  auto scene = sg::Scene::make();
  auto surfaced = named("S");
  auto other = named("T");
  scene->rootNode()->addChild(sg::Node::make(geometryWith({surfaced, other})));
  using Slot = SurfaceSlot;
  Prepared prepared;
  prepared.allowedRoots = canonicalRoots({dir.path()});
  // The flag beside each texture picks its wrap mode: true clamps and false repeats. Illumination
  // 0 selects the constant lighting model.
  prepared.surfaces["S"] = {
      .diffuse = glm::dvec3(0.5, 0.25, 1),
      .specular = glm::dvec3(0.125),
      .shininess = 30,
      .opacity = 0.5,
      .illumination = 0,
      .textures = {{Slot::transparent, {texture, true}}, {Slot::normal, {texture, false}}}};
  prepared.surfaces["T"] = {.shininess = 0, .opacity = 1.5};
  orvanel::import::TextureCache images;
  applySurfaces(prepared, *scene, images);

  EXPECT_EQ(surfaced->lightingModel, sg::LightingModel::constant);
  // Three-component values gain an alpha of 1.
  EXPECT_EQ(surfaced->diffuse.contents, sg::MaterialContents(sg::Color{{0.5, 0.25, 1, 1}}));
  EXPECT_EQ(surfaced->specular.contents, sg::MaterialContents(sg::Color{{0.125, 0.125, 0.125, 1}}));
  EXPECT_EQ(surfaced->shininess, 30);
  EXPECT_EQ(surfaced->transparency, 0.5);
  // The transparent map is read here, clamped as the library says; the normal map only gets its
  // wrap mode (its file is read with the definitions).
  ASSERT_TRUE(surfaced->transparent.image());
  EXPECT_TRUE(surfaced->transparent.image()->image);
  EXPECT_EQ(surfaced->transparent.wrapS, sg::WrapMode::clamp);
  EXPECT_FALSE(surfaced->normal.hasContents());
  EXPECT_EQ(surfaced->normal.wrapT, sg::WrapMode::repeat);
  // Shininess 0 and an opacity out of range leave the material as loaded.
  EXPECT_EQ(other->shininess, 1.0);
  EXPECT_EQ(other->transparency, 1.0);

  const std::pair<int, sg::LightingModel> models[] = {{1, sg::LightingModel::lambert},
                                                      {2, sg::LightingModel::phong},
                                                      {5, sg::LightingModel::lambert}};
  // Illumination 1 and 5 both give Lambert, and 2 gives Phong. The same Prepared is changed in
  // place and applied again to one scene, so each pass replaces the model left by the one before.
  for (const auto& [illumination, expected] : models) {
    prepared.surfaces["T"].illumination = illumination;
    applySurfaces(prepared, *scene, images);
    EXPECT_EQ(other->lightingModel, expected) << "illum " << illumination;
  }
}

}  // namespace
}  // namespace orvanel::import::obj
