/*
 * Tests the scene-graph geometry types. The cases cover how Geometry and Material copy, the
 * platform defaults, and colour construction. They also cover how elements pick materials, how
 * primitives are counted per primitive type, and how inconsistent sources and elements are refused
 * with SceneGraphError. The last cases look up sources by semantic and channel, and compute
 * bounding boxes for one geometry and for a node subtree with turned and hidden children.
 */
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "platform/image/named_color.h"
#include "platform/scene/geometry.h"
#include "platform/scene/node.h"
#include "platform/scene/parametric_shapes.h"
#include "platform/scene/scene_graph_error.h"

namespace orvanel::sg {
namespace {

std::shared_ptr<GeometrySource> positions(std::vector<float> data) {
  // A position source has 3 floats per vertex, so the data length must be a multiple of 3.
  return GeometrySource::make(GeometrySemantic::vertex, 3, std::move(data));
}

std::shared_ptr<Geometry> triangle() {
  // Three vertices, (0,0,0), (1,0,0) and (0,2,0), joined by one triangle.
  return Geometry::make({positions({0, 0, 0, 1, 0, 0, 0, 2, 0})},
                        {GeometryElement::make(PrimitiveType::triangles, {0, 1, 2})});
}

TEST(GeometryTest, CopySharesSourcesAndElementsButNotTheMaterialList) {
  auto geometry = triangle();
  auto red = Material::make();
  red->diffuse.contents = Color{1, 0, 0, 1};
  geometry->setMaterials({red});
  // The copy points at the same source and element objects but holds its own material list.
  // Replacing the copy's list with two materials leaves the original with its single red one.
  auto copy = geometry->copy();
  EXPECT_NE(copy, geometry);
  EXPECT_EQ(copy->sources()[0], geometry->sources()[0]);
  EXPECT_EQ(copy->elements()[0], geometry->elements()[0]);
  EXPECT_EQ(copy->materials()[0], red);
  copy->setMaterials({Material::make(), Material::make()});
  ASSERT_EQ(geometry->materials().size(), 1u);
  EXPECT_EQ(geometry->materials()[0], red);
}

TEST(GeometryTest, MaterialCopyIsANewObjectWithEqualSettings) {
  auto material = Material::make();
  material->name = "wood";
  material->lightingModel = LightingModel::physicallyBased;
  material->roughness.contents = 0.85;
  auto image = std::make_shared<const image::RgbaImage>(2, 2);
  material->diffuse.contents = MaterialImage{image, "wood.png"};
  material->diffuse.wrapS = WrapMode::repeat;
  material->emission.intensity = 2.0;
  material->blendMode = BlendMode::replace;
  material->fillMode = FillMode::lines;
  material->writesToDepthBuffer = false;

  // The copy is a new Material with equal settings. The diffuse image's raster is shared, while
  // later changes such as isDoubleSided stay on the copy.
  auto copy = material->copy();
  EXPECT_NE(copy, material);
  EXPECT_EQ(copy->name, "wood");
  EXPECT_EQ(copy->lightingModel, LightingModel::physicallyBased);
  EXPECT_EQ(copy->diffuse, material->diffuse);
  EXPECT_EQ(copy->diffuse.image()->image->pixels(), image.get());  // the raster is shared
  EXPECT_EQ(*copy->roughness.number(), 0.85);
  EXPECT_EQ(copy->emission.intensity, 2.0);
  EXPECT_EQ(copy->blendMode, BlendMode::replace);
  EXPECT_EQ(copy->fillMode, FillMode::lines);
  EXPECT_FALSE(copy->writesToDepthBuffer);
  copy->isDoubleSided = true;
  EXPECT_FALSE(material->isDoubleSided);
}

TEST(GeometryTest, MaterialDefaultsAreThePlatformDefaults) {
  const Material m;
  EXPECT_EQ(m.lightingModel, LightingModel::blinn);
  EXPECT_EQ(*m.diffuse.color(), Color::white());
  EXPECT_EQ(*m.emission.color(), Color::black());
  EXPECT_FALSE(m.normal.hasContents());
  EXPECT_EQ(m.transparency, 1.0);
  EXPECT_EQ(m.blendMode, BlendMode::alpha);
  // The numeric values of BlendMode::alpha (0) and FillMode::lines (1) are fixed here, as well as
  // the default values.
  EXPECT_EQ(static_cast<int>(BlendMode::alpha), 0);
  EXPECT_EQ(static_cast<int>(FillMode::lines), 1);
  EXPECT_FALSE(m.isDoubleSided);
  EXPECT_TRUE(m.readsFromDepthBuffer);
  EXPECT_TRUE(m.writesToDepthBuffer);
  const Camera camera;
  EXPECT_EQ(camera.fieldOfView, 60.0);
  EXPECT_EQ(Light().intensity, 1000.0);
}

TEST(GeometryTest, ColoursAreMadeFromComponentsOrFromNamedColours) {
  const Color made{0.25, 0.5, 0.75, 1.0};
  EXPECT_EQ(made.blue, 0.75);
  const Color named{image::srgb(image::NamedColor::systemRed)};
  EXPECT_EQ(named.red, 1.0);
  // withAlpha changes only alpha and keeps the colour components.
  EXPECT_EQ(named.withAlpha(0.72).alpha, 0.72);
  EXPECT_EQ(named.withAlpha(0.72).green, named.green);
  // A Color binds to an image::SrgbColor reference, so it can be passed wherever that type is
  // taken.
  const image::SrgbColor& asImageColor = made;
  EXPECT_EQ(asImageColor.green, 0.5);
}

TEST(GeometryTest, ElementsUseMaterialsCyclically) {
  auto geometry = triangle();
  // With no materials, lookup gives null. firstMaterial then creates one and stores it in the
  // list.
  EXPECT_EQ(geometry->materialForElement(0), nullptr);
  auto first = geometry->firstMaterial();  // made on demand
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(geometry->materials().size(), 1u);
  auto second = Material::make();
  geometry->setMaterials({first, second});
  EXPECT_EQ(geometry->materialForElement(0), first);
  // Element indices wrap around the list: with two materials, element 3 uses 3 mod 2 = 1, the
  // second.
  EXPECT_EQ(geometry->materialForElement(3), second);
  EXPECT_EQ(geometry->firstMaterial(), first);
}

TEST(GeometryTest, PrimitiveCountsPerType) {
  struct Case {
    PrimitiveType type;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> polygonCounts;
    std::size_t primitives;
  };
  // Triangles take 6 / 3 = 2, a strip takes 5 − 2 = 3, lines take 4 / 2 = 2, and points take one
  // each. A polygon element counts one primitive per entry in its counts, so {4, 3} over 7 indices
  // gives 2.
  const Case cases[] = {
      {PrimitiveType::triangles, {0, 1, 2, 2, 1, 3}, {}, 2},
      {PrimitiveType::triangleStrip, {0, 1, 2, 3, 4}, {}, 3},
      {PrimitiveType::line, {0, 1, 1, 2}, {}, 2},
      {PrimitiveType::point, {0, 1, 2, 3}, {}, 4},
      {PrimitiveType::polygon, {0, 1, 2, 3, 0, 1, 2}, {4, 3}, 2},
      {PrimitiveType::triangles, {}, {}, 0},
  };
  for (const Case& c : cases) {
    const GeometryElement element(c.type, c.indices, c.polygonCounts);
    EXPECT_EQ(element.primitiveCount(), c.primitives);
    if (c.type != PrimitiveType::polygon) {
      // The same count of implied indices makes as many primitives, without storing them.
      const auto sequential =
          GeometryElement::makeSequential(c.type, static_cast<std::uint32_t>(c.indices.size()));
      EXPECT_TRUE(sequential->isSequential());
      EXPECT_TRUE(sequential->indices().empty());
      EXPECT_EQ(sequential->indexCount(), c.indices.size());
      EXPECT_EQ(sequential->primitiveCount(), c.primitives);
    }
  }
}

TEST(GeometryTest, SequentialElementsAreCheckedLikeStoredOnes) {
  // Sequential elements face the same count rules: 4 is not a multiple of 3, 3 is odd for lines,
  // and a polygon has no counts to split by.
  EXPECT_THROW(GeometryElement::makeSequential(PrimitiveType::triangles, 4), SceneGraphError);
  EXPECT_THROW(GeometryElement::makeSequential(PrimitiveType::line, 3), SceneGraphError);
  EXPECT_THROW(GeometryElement::makeSequential(PrimitiveType::polygon, 3), SceneGraphError);
  // Six implied indices run 0 to 5. Zero indices have no maximum, so an empty optional comes back.
  EXPECT_EQ(GeometryElement::makeSequential(PrimitiveType::triangles, 6)->maximumIndex(), 5u);
  EXPECT_FALSE(GeometryElement::makeSequential(PrimitiveType::triangles, 0)->maximumIndex());
  // Six implied indices need six vertices.
  EXPECT_THROW(Geometry::make({positions({0, 0, 0, 1, 0, 0, 0, 1, 0})},
                              {GeometryElement::makeSequential(PrimitiveType::triangles, 6)}),
               SceneGraphError);
}

TEST(GeometryTest, InconsistentDataIsRefusedWithAClearError) {
  EXPECT_THROW(positions({0, 0}), SceneGraphError);
  EXPECT_THROW(GeometrySource::make(GeometrySemantic::normal, 0, {}), SceneGraphError);
  EXPECT_THROW(GeometryElement::make(PrimitiveType::triangles, {0, 1}), SceneGraphError);
  EXPECT_THROW(GeometryElement::make(PrimitiveType::line, {0}), SceneGraphError);
  // The counts must add up to the index count, and a polygon of 2 vertices is refused.
  EXPECT_THROW(GeometryElement::make(PrimitiveType::polygon, {0, 1, 2}, {4}), SceneGraphError);
  EXPECT_THROW(GeometryElement::make(PrimitiveType::polygon, {0, 1}, {2}), SceneGraphError);
  // An index past the shortest source.
  EXPECT_THROW(Geometry::make({positions({0, 0, 0, 1, 0, 0, 0, 1, 0}),
                               GeometrySource::make(GeometrySemantic::normal, 3, {0, 0, 1})},
                              {GeometryElement::make(PrimitiveType::triangles, {0, 1, 2})}),
               SceneGraphError);
  try {
    Geometry::make({positions({0, 0, 0})}, {GeometryElement::make(PrimitiveType::point, {0, 4})});
    FAIL();
  } catch (const SceneGraphError& error) {
    EXPECT_EQ(error.description(), "Geometry index 4 is out of range for 1 vertices.");
  }
}

TEST(GeometryTest, SourcesAreFoundBySemanticAndMappingChannel) {
  // The last argument is the mapping channel, which tells the two texcoord sources apart.
  auto uv0 = GeometrySource::make(GeometrySemantic::texcoord, 2, {0, 0, 1, 0, 0, 1}, 0);
  auto uv1 = GeometrySource::make(GeometrySemantic::texcoord, 2, {0, 0, 1, 0, 0, 1}, 1);
  auto geometry = Geometry::make({positions({0, 0, 0, 1, 0, 0, 0, 2, 0}), uv0, uv1}, {});
  EXPECT_EQ(geometry->vertexCount(), 3u);
  EXPECT_EQ(geometry->sources(GeometrySemantic::texcoord).size(), 2u);
  EXPECT_EQ(geometry->texcoordSource(1), uv1);
  EXPECT_EQ(geometry->texcoordSource(0), uv0);
  EXPECT_EQ(geometry->texcoordSource(2), nullptr);
  EXPECT_EQ(geometry->firstSource(GeometrySemantic::normal), nullptr);
  // vector(2)[1] is the y of the third vertex, (0, 2, 0).
  EXPECT_EQ(geometry->sources()[0]->vector(2)[1], 2.0f);
}

TEST(GeometryTest, BoundingBoxSkipsNonFinitePositions) {
  // The vertices are (1,2,3), (−1,NaN,0), (−4,5,∞) and (0,−2,6). A vertex with any non-finite
  // component is skipped whole, so min.x is 0, not −1, and max.z is 6. A geometry with no vertices
  // has no box.
  auto geometry = Geometry::make({positions({1, 2, 3, -1, NAN, 0, -4, 5, INFINITY, 0, -2, 6})}, {});
  const auto box = geometry->boundingBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->min, glm::dvec3(0, -2, 3));
  EXPECT_EQ(box->max, glm::dvec3(1, 2, 6));
  EXPECT_EQ(Geometry::make({}, {})->boundingBox(), std::nullopt);
}

TEST(GeometryTest, SubtreeBoxTakesInTurnedChildrenAndSkipsHiddenOnes) {
  auto root = Node::make();
  auto cube = Node::make(makeBox(1, 1, 1, 0));
  // Turning a unit cube 45° about y puts its corners √0.5 ≈ 0.707 from the axis in x and z, while
  // y stays at ±0.5.
  cube->setEulerAngles({0, std::numbers::pi / 4, 0});
  root->addChild(cube);
  auto far = Node::make(makeBox(1, 1, 1, 0));
  far->setPosition({10, 0, 0});
  cube->addChild(far);
  far->setHidden(true);

  // With false, the hidden child is left out of the box.
  const auto visible = root->subtreeBoundingBox(false);
  ASSERT_TRUE(visible);
  EXPECT_NEAR(visible->max.x, std::sqrt(0.5), 1e-7);
  EXPECT_NEAR(visible->min.z, -std::sqrt(0.5), 1e-7);
  EXPECT_NEAR(visible->max.y, 0.5, 1e-7);

  const auto all = root->subtreeBoundingBox(true);
  ASSERT_TRUE(all);
  // The far cube sits at 10 along the cube's own x, which is turned 45 degrees.
  EXPECT_NEAR(all->max.x, 10 * std::sqrt(0.5) + std::sqrt(0.5), 1e-6);
  // The root has no geometry of its own, so it has no geometry box. The cube's geometry box is in
  // its own space, unturned, with max 0.5.
  EXPECT_EQ(root->geometryBoundingBox(), std::nullopt);
  EXPECT_EQ(cube->geometryBoundingBox()->max, glm::dvec3(0.5));
}

}  // namespace
}  // namespace orvanel::sg
