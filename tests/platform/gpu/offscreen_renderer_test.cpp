#include "platform/gpu/offscreen_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/gpu/frame_drawer.h"
#include "platform/gpu/gpu_error.h"
#include "platform/scene/light.h"
#include "support/render_scene_fixture.h"

namespace orvanel::gpu {
namespace {

using testing::coveredPixels;
using testing::pixelAt;
using testing::Rgba;
using testing::SceneFixture;

constexpr int kSize = 64;

// Shaded colours pass through 8-bit sRGB storage (and, when partly transparent, a division by an
// 8-bit alpha); they may differ from the exact conversion by one step.
::testing::AssertionResult near(Rgba actual, Rgba expected) {
  for (int c = 0; c < 4; ++c) {
    if (std::abs(int(actual[c]) - int(expected[c])) > 1) {
      return ::testing::AssertionFailure()
             << "(" << int(actual[0]) << ", " << int(actual[1]) << ", " << int(actual[2]) << ", "
             << int(actual[3]) << ") differs from (" << int(expected[0]) << ", " << int(expected[1])
             << ", " << int(expected[2]) << ", " << int(expected[3]) << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

class OffscreenRendererTest : public ::testing::Test, public SceneFixture {
 protected:
  image::RgbaImage render(int width = kSize, int height = kSize) {
    return renderer.render(*scene, *camera, width, height);
  }

  // Checks that exactly the pixels of [x0, x1) × [y0, y1) have `inside` and the rest `outside`.
  static void expectRectangle(const image::RgbaImage& image, int x0, int y0, int x1, int y1,
                              Rgba inside, Rgba outside) {
    int wrong = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
        const Rgba expected = in ? inside : outside;
        if (pixelAt(image, x, y) != expected && wrong++ < 5) {
          ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(pixelAt(image, x, y)[0])
                        << " " << int(pixelAt(image, x, y)[1]) << " "
                        << int(pixelAt(image, x, y)[2]) << " " << int(pixelAt(image, x, y)[3]);
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  // An omni light in front of the view, above and to its right.
  void addOmniLight() {
    auto lightNode = sg::Node::make("light");
    lightNode->setLight(sg::Light::make(sg::LightType::omni));
    lightNode->setPosition({0.3, 0.4, 0.5});
    scene->rootNode()->addChild(lightNode);
  }

  // The geometries in a row across the view, from the upper left, each tilted its own way.
  std::vector<std::shared_ptr<sg::Node>> addTiltedRow(
      const std::vector<std::shared_ptr<sg::Geometry>>& geometries) {
    std::vector<std::shared_ptr<sg::Node>> nodes;
    for (std::size_t i = 0; i < geometries.size(); ++i) {
      nodes.push_back(add(geometries[i], {0.55 * double(i) - 0.8, 0.3 - 0.2 * double(i), -1.2}));
      nodes[i]->setEulerAngles({0.3 * double(i) - 0.3, 0.7 - 0.4 * double(i), 0.2});
    }
    return nodes;
  }

  OffscreenRenderer renderer;
};

TEST_F(OffscreenRendererTest, ConstantQuadCoversExactlyItsRectangleInItsColour) {
  // Half-size 0.5 at distance 1 under a 90° camera: the middle half of the viewport.
  add(quad(0.5, constantMaterial({0.2, 0.4, 0.6, 1})), {0, 0, -1});
  const image::RgbaImage image = render();
  ASSERT_EQ(image.width, kSize);
  ASSERT_EQ(image.height, kSize);
  expectRectangle(image, 16, 16, 48, 48, {51, 102, 153, 255}, {0, 0, 0, 0});
}

TEST_F(OffscreenRendererTest, OffCentreQuadIsPlacedTopRowFirst) {
  // A quad in the upper-left quadrant of the view lands in the image's top-left quarter.
  add(quad(0.25, constantMaterial({1, 1, 1, 1})), {-0.5, 0.5, -1});
  expectRectangle(render(), 8, 8, 24, 24, {255, 255, 255, 255}, {0, 0, 0, 0});
}

TEST_F(OffscreenRendererTest, BackgroundBytesAreExact) {
  struct Case {
    std::optional<sg::Color> background;
    Rgba expected;
  };
  for (const Case& c : {Case{std::nullopt, {0, 0, 0, 0}}, Case{sg::Color::clear(), {0, 0, 0, 0}},
                        Case{sg::Color{0.2, 0.4, 0.6, 1}, {51, 102, 153, 255}},
                        Case{sg::Color{1, 1, 1, 1}, {255, 255, 255, 255}},
                        Case{sg::Color{1, 0, 0, 0.5}, {255, 0, 0, 128}}}) {
    scene->setBackground(c.background);
    const image::RgbaImage image = render(8, 4);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 8; ++x) {
        ASSERT_EQ(pixelAt(image, x, y), c.expected) << x << "," << y;
      }
    }
  }
}

TEST_F(OffscreenRendererTest, EveryByteOfAConstantColourSurvives) {
  // Shading happens in linear light; a constant colour must come back as the same sRGB byte.
  auto material = constantMaterial({0, 0, 0, 1});
  add(quad(2, material), {0, 0, -1});
  for (int value = 0; value < 256; ++value) {
    const double v = value / 255.0;
    material->diffuse.contents = sg::Color{v, v, v, 1};
    const image::RgbaImage image = render(2, 2);
    EXPECT_EQ(pixelAt(image, 0, 0),
              (Rgba{std::uint8_t(value), std::uint8_t(value), std::uint8_t(value), 255}));
  }
}

TEST_F(OffscreenRendererTest, HiddenSubtreesAndNodesBeyondTheFarPlaneAreAbsent) {
  auto hiddenParent = sg::Node::make("hidden");
  hiddenParent->setHidden(true);
  scene->rootNode()->addChild(hiddenParent);
  add(quad(0.5, constantMaterial({1, 0, 0, 1})), {0, 0, -1}, hiddenParent);
  // Far beyond the far plane, but large enough to fill the view if it were drawn.
  add(quad(30000, constantMaterial({0, 1, 0, 1})), {0, 0, -20000});
  // Closer than the near plane.
  add(quad(0.0001, constantMaterial({0, 0, 1, 1})), {0, 0, -0.0005});
  EXPECT_EQ(coveredPixels(render()), 0);
  // Showing the parent brings the quad back.
  hiddenParent->setHidden(false);
  EXPECT_EQ(coveredPixels(render()), 32 * 32);
}

TEST_F(OffscreenRendererTest, NearAndFarSurfacesDoNotFight) {
  // Two quads a thousandth apart at distance 5000 still order correctly, whichever comes first.
  for (bool nearFirst : {true, false}) {
    scene = sg::Scene::make();
    auto nearQuad = quad(6000, constantMaterial({1, 0, 0, 1}));
    auto farQuad = quad(6000, constantMaterial({0, 0, 1, 1}));
    if (nearFirst) {
      add(nearQuad, {0, 0, -5000});
      add(farQuad, {0, 0, -5000.5});
    } else {
      add(farQuad, {0, 0, -5000.5});
      add(nearQuad, {0, 0, -5000});
    }
    const image::RgbaImage image = render(16, 16);
    EXPECT_EQ(pixelAt(image, 8, 8), (Rgba{255, 0, 0, 255})) << nearFirst;
  }
}

TEST_F(OffscreenRendererTest, BackFacesAreCulledUnlessDoubleSided) {
  auto material = constantMaterial({1, 1, 1, 1});
  auto node = add(quad(0.5, material), {0, 0, -1});
  node->setEulerAngles({0, 3.14159265358979, 0});  // facing away from the camera
  EXPECT_EQ(coveredPixels(render()), 0);
  material->isDoubleSided = true;
  EXPECT_EQ(coveredPixels(render()), 32 * 32);
  material->isDoubleSided = false;
  material->cullMode = sg::CullMode::front;
  EXPECT_EQ(coveredPixels(render()), 32 * 32);
}

TEST_F(OffscreenRendererTest, WireframeDrawsOnlyEdges) {
  auto material = constantMaterial({1, 1, 1, 1});
  material->fillMode = sg::FillMode::lines;
  add(quad(0.5, material), {0, 0, -1});
  const image::RgbaImage image = render();
  const int covered = coveredPixels(image);
  EXPECT_GT(covered, 4 * 28);               // the outline
  EXPECT_LT(covered, 32 * 32 / 2);          // far from filled
  EXPECT_EQ(pixelAt(image, 24, 24)[3], 0);  // inside a triangle, off the diagonal
  EXPECT_EQ(pixelAt(image, 2, 2)[3], 0);    // outside the quad
  // The top edge runs between rows 15 and 16.
  const Rgba white{255, 255, 255, 255};
  EXPECT_TRUE(pixelAt(image, 32, 15) == white || pixelAt(image, 32, 16) == white);
}

TEST_F(OffscreenRendererTest, PointsHaveTheirScreenSize) {
  struct Case {
    double size, minimumRadius, maximumRadius;
    int expectedSide;
  };
  for (const Case& c : {Case{6, 2, 5, 6}, Case{20, 2, 5, 10}, Case{1, 2, 5, 4}}) {
    scene = sg::Scene::make();
    auto positions = sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3, {0, 0, -1});
    auto element = sg::GeometryElement::make(sg::PrimitiveType::point, {0});
    element->setPointSize(c.size);
    element->setMinimumPointScreenSpaceRadius(c.minimumRadius);
    element->setMaximumPointScreenSpaceRadius(c.maximumRadius);
    auto geometry = sg::Geometry::make({positions}, {element});
    geometry->setMaterials({constantMaterial({1, 0, 0, 1})});
    add(geometry, {0, 0, 0});
    const image::RgbaImage image = render();
    const int h = c.expectedSide / 2;
    expectRectangle(image, 32 - h, 32 - h, 32 + h, 32 + h, {255, 0, 0, 255}, {0, 0, 0, 0});
  }
}

TEST_F(OffscreenRendererTest, PointsSizedInSceneUnitsShrinkWithDistanceAndAreRound) {
  struct Case {
    double size, distance, maximumRadius;
    int expectedDiameter;
  };
  // At distance 1 a unit spans 32 pixels (90° over 64 pixels).
  for (const Case& c :
       {Case{0.5, 1, 64, 16}, Case{0.5, 2, 64, 8}, Case{0.5, 1, 5, 10}, Case{0.001, 1, 64, 2}}) {
    SCOPED_TRACE(c.expectedDiameter);
    scene = sg::Scene::make();
    auto positions = sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3,
                                              {0, 0, static_cast<float>(-c.distance)});
    auto element = sg::GeometryElement::make(sg::PrimitiveType::point, {0});
    element->setPointSize(c.size);
    element->setPointSizeIsInSceneUnits(true);
    element->setMinimumPointScreenSpaceRadius(1);
    element->setMaximumPointScreenSpaceRadius(c.maximumRadius);
    auto geometry = sg::Geometry::make({positions}, {element});
    geometry->setMaterials({constantMaterial({1, 0, 0, 1})});
    add(geometry, {0, 0, 0});
    const image::RgbaImage image = render();
    const int d = c.expectedDiameter;
    int left = kSize, right = -1;
    for (int x = 0; x < kSize; ++x) {
      if (pixelAt(image, x, 32)[3] != 0) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
    EXPECT_EQ(left, 32 - d / 2);
    EXPECT_EQ(right, 32 + d / 2 - 1);
    if (d >= 8) {
      // A disc, not a square: its corners stay clear.
      EXPECT_EQ(pixelAt(image, 32 - d / 2, 32 - d / 2)[3], 0);
      EXPECT_LT(coveredPixels(image), d * d);
      EXPECT_GT(coveredPixels(image), d * d * 7 / 10);
    }
  }
}

TEST_F(OffscreenRendererTest, CutOutsDrawOpaqueAtOrAboveTheirCutoffAndNothingBelow) {
  struct Case {
    double opacity;
    std::optional<double> cutoff;
    Rgba expected;
  };
  const Case cases[] = {
      {0.6, 0.5, {255, 255, 255, 255}},
      {0.5, 0.5, {255, 255, 255, 255}},
      {0.4, 0.5, {0, 0, 0, 0}},
      {0.6, std::nullopt, {255, 255, 255, 153}},  // no cutoff: blended as before
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opacity);
    scene = sg::Scene::make();
    auto material = constantMaterial({1, 1, 1, 1});
    material->transparency = c.opacity;
    material->alphaCutoff = c.cutoff;
    add(quad(0.5, material), {0, 0, -1});
    EXPECT_TRUE(near(pixelAt(render(), 32, 32), c.expected));
  }
}

TEST_F(OffscreenRendererTest, ACutOutShowsWhatIsBehindItsHolesAndHidesTheRest) {
  // A transparent blue texel, then a green one of alpha 200.
  auto texture = std::make_shared<image::RgbaImage>(2, 1);
  texture->pixels = {0, 0, 255, 0, 0, 255, 0, 200};
  auto cutOut = constantMaterial({1, 1, 1, 1});
  cutOut->diffuse.contents = sg::MaterialImage{texture, std::nullopt};
  cutOut->alphaCutoff = 0.5;
  // First in the tree, so drawn before the wall behind it.
  add(quad(0.5, cutOut), {0, 0, -1});
  add(quad(1.0, constantMaterial({1, 0, 0, 1})), {0, 0, -2});
  const image::RgbaImage image = render();
  EXPECT_EQ(pixelAt(image, 20, 32), (Rgba{255, 0, 0, 255}));  // the wall through the hole
  EXPECT_EQ(pixelAt(image, 44, 32), (Rgba{0, 255, 0, 255}));  // opaque, not blended
}

TEST_F(OffscreenRendererTest, TextureCornerTexelsLandOnTheQuadCorners) {
  auto texture = std::make_shared<image::RgbaImage>(2, 2);
  texture->pixels = {255, 0, 0,   255, 0,   255, 0,   255,   // top row: red, green
                     0,   0, 255, 255, 255, 255, 255, 255};  // bottom row: blue, white
  auto material = constantMaterial({1, 1, 1, 1});
  material->diffuse.contents = sg::MaterialImage{texture, std::nullopt};
  add(quad(0.5, material), {0, 0, -1});
  const image::RgbaImage image = render();
  EXPECT_EQ(pixelAt(image, 16, 16), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixelAt(image, 47, 16), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(pixelAt(image, 16, 47), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(pixelAt(image, 47, 47), (Rgba{255, 255, 255, 255}));
}

TEST_F(OffscreenRendererTest, WrapModeAndContentsTransformRepeatTheTexture) {
  // Four red texels, then four blue ones.
  auto texture = std::make_shared<image::RgbaImage>(8, 1);
  for (int x = 0; x < 8; ++x) {
    texture->pixel(x, 0)[x < 4 ? 0 : 2] = 255;
    texture->pixel(x, 0)[3] = 255;
  }
  auto material = constantMaterial({1, 1, 1, 1});
  material->diffuse.contents = sg::MaterialImage{texture, std::nullopt};
  material->diffuse.contentsTransform = glm::dmat4(1.0);
  material->diffuse.contentsTransform[0][0] = 2.0;  // u' = 2u: two repeats across the quad
  material->diffuse.wrapS = sg::WrapMode::repeat;
  add(quad(0.5, material), {0, 0, -1});
  const image::RgbaImage image = render();
  // Each repeat spans 16 pixels: red in its first half, blue in its second.
  EXPECT_EQ(pixelAt(image, 20, 32), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixelAt(image, 28, 32), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(pixelAt(image, 36, 32), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixelAt(image, 44, 32), (Rgba{0, 0, 255, 255}));
}

TEST_F(OffscreenRendererTest, LightingIsComputedInLinearLight) {
  auto material = sg::Material::make();
  material->lightingModel = sg::LightingModel::lambert;
  add(quad(0.5, material), {0, 0, -1});
  auto light = sg::Light::make(sg::LightType::directional);
  auto lightNode = sg::Node::make("light");
  lightNode->setLight(light);  // shines along −Z, straight onto the quad
  scene->rootNode()->addChild(lightNode);
  struct Case {
    double intensity;
    std::uint8_t expected;
  };
  // Linear 1.0, 0.5 and 0.0 are sRGB bytes 255, 188 and 0.
  for (const Case& c : {Case{1000, 255}, Case{500, 188}, Case{0, 0}}) {
    light->intensity = c.intensity;
    EXPECT_TRUE(near(pixelAt(render(), 32, 32), {c.expected, c.expected, c.expected, 255}))
        << c.intensity;
  }
  // An ambient light alone lights every face the same way.
  light->type = sg::LightType::ambient;
  light->intensity = 500;
  EXPECT_TRUE(near(pixelAt(render(), 32, 32), {188, 188, 188, 255}));
}

TEST_F(OffscreenRendererTest, TransparencyBlendsInLinearLightAndKeepsStraightAlpha) {
  auto material = constantMaterial({1, 1, 1, 1});
  material->transparency = 0.5;
  add(quad(0.5, material), {0, 0, -1});
  EXPECT_TRUE(near(pixelAt(render(), 32, 32), {255, 255, 255, 128}));
  scene->setBackground(sg::Color{0, 0, 0, 1});
  // Half white over black is linear 0.5: sRGB 188.
  EXPECT_TRUE(near(pixelAt(render(), 32, 32), {188, 188, 188, 255}));
}

TEST_F(OffscreenRendererTest, RenderingOrderAndDepthSwitchesDecideWhatIsOnTop) {
  auto front = constantMaterial({1, 0, 0, 1});
  auto back = constantMaterial({0, 0, 1, 1});
  add(quad(0.5, front), {0, 0, -1});
  auto backNode = add(quad(0.5, back), {0, 0, -2});
  EXPECT_EQ(pixelAt(render(), 32, 32), (Rgba{255, 0, 0, 255}));
  // Drawn later and ignoring the depth buffer, the farther quad comes out on top.
  backNode->setRenderingOrder(10);
  back->readsFromDepthBuffer = false;
  EXPECT_EQ(pixelAt(render(), 32, 32), (Rgba{0, 0, 255, 255}));
}

TEST_F(OffscreenRendererTest, BillboardsFaceTheCamera) {
  auto node = add(quad(0.5, constantMaterial({1, 1, 1, 1})), {0, 0, -1});
  node->setEulerAngles({0, 3.14159265358979, 0});  // would be culled without the constraint
  node->setConstraints({sg::NodeConstraint::billboard});
  EXPECT_EQ(coveredPixels(render()), 32 * 32);
}

TEST_F(OffscreenRendererTest, VertexColoursMultiplyTheDiffuseColour) {
  auto positions = sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3,
                                            {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0});
  auto colors = sg::GeometrySource::make(sg::GeometrySemantic::color, 4,
                                         {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1});
  auto element = sg::GeometryElement::make(sg::PrimitiveType::triangles, {0, 1, 2, 0, 2, 3});
  auto geometry = sg::Geometry::make({positions, colors}, {element});
  geometry->setMaterials({constantMaterial({1, 1, 0, 1})});
  add(geometry, {0, 0, -1});
  EXPECT_EQ(pixelAt(render(), 32, 32), (Rgba{0, 255, 0, 255}));
}

// The quad's geometry with its texture coordinates replaced by `extra` sources (none: positions
// and normals only).
std::shared_ptr<sg::Geometry> withSources(const std::shared_ptr<sg::Geometry>& quad,
                                          std::vector<std::shared_ptr<sg::GeometrySource>> extra) {
  std::vector<std::shared_ptr<sg::GeometrySource>> sources = {
      quad->firstSource(sg::GeometrySemantic::vertex),
      quad->firstSource(sg::GeometrySemantic::normal)};
  sources.insert(sources.end(), extra.begin(), extra.end());
  auto geometry = sg::Geometry::make(std::move(sources), quad->elements());
  geometry->setMaterials(quad->materials());
  return geometry;
}

std::shared_ptr<sg::GeometrySource> whiteColors() {
  return sg::GeometrySource::make(sg::GeometrySemantic::color, 4, std::vector<float>(16, 1.0f));
}

std::shared_ptr<sg::GeometrySource> zeroTexcoords() {
  return sg::GeometrySource::make(sg::GeometrySemantic::texcoord, 2, std::vector<float>(8, 0.0f));
}

// A lit, textured material whose every term varies across a tilted surface.
std::shared_ptr<sg::Material> shinyTexturedMaterial(sg::Color specular) {
  auto texture = std::make_shared<image::RgbaImage>(2, 2);
  texture->pixels = {200, 90, 30, 255, 10, 250, 60, 255, 40, 70, 220, 255, 250, 250, 250, 255};
  auto material = sg::Material::make();
  material->lightingModel = sg::LightingModel::blinn;
  material->diffuse.contents = sg::MaterialImage{texture, std::nullopt};
  material->specular.contents = specular;
  material->shininess = 20;
  return material;
}

TEST_F(OffscreenRendererTest, InputsAGeometryLacksShadeAsTheirDefaultValues) {
  // A geometry without colours or texture coordinates (or whose material samples no image) is
  // drawn by a program that does not pass them on; it must give the very bytes that sources of
  // the default values (white, (0, 0)) give. Four tilted quads, the first two with a textured
  // material, the third with an untextured one, the last with the first again, each with or without
  // each input, so that programs change within a frame with and without a change of material, and
  // come back to a program used before.
  addOmniLight();
  const auto first = quad(0.4, shinyTexturedMaterial({1, 1, 1, 1}));
  auto untextured = shinyTexturedMaterial({0.2, 0.6, 1, 1});
  untextured->diffuse.contents = sg::Color{0.7, 0.45, 0.2, 1};
  const auto second = quad(0.4, untextured);
  const std::vector quads = {first, first, second, first};
  const std::vector<std::shared_ptr<sg::Node>> nodes = addTiltedRow(quads);
  using Sources = std::vector<std::shared_ptr<sg::GeometrySource>>;
  using Case = std::array<Sources, 4>;
  const auto renderWith = [&](const Case& extras) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      nodes[i]->setGeometry(withSources(quads[i], extras[i]));
    }
    return render(160, 120);
  };
  const Sources both = {whiteColors(), zeroTexcoords()};
  const image::RgbaImage reference = renderWith({both, both, both, both});
  ASSERT_GT(coveredPixels(reference), 3000);
  const Case cases[] = {
      {Sources{}, Sources{}, Sources{}, Sources{}},
      {Sources{whiteColors()}, Sources{zeroTexcoords()}, Sources{}, Sources{whiteColors()}},
      {Sources{}, both, Sources{zeroTexcoords()}, Sources{}},
  };
  for (std::size_t c = 0; c < std::size(cases); ++c) {
    EXPECT_EQ(renderWith(cases[c]).pixels, reference.pixels) << "case " << c;
  }
}

TEST_F(OffscreenRendererTest, FacesWithoutNormalsAreLitByTheNormalsOfTheirFaces) {
  // Triangles without normals (an STL file whose facet normals are its faces' own) are lit with
  // each face's normal, worked out as they are drawn. They must look as they do with that normal
  // stored at their corners: lit and shiny, tilted every way, and seen from behind when
  // double-sided (the last two quads are turned away from the camera).
  addOmniLight();
  auto material = shinyTexturedMaterial({1, 1, 1, 1});
  material->diffuse.contents = sg::Color{0.7, 0.45, 0.2, 1};
  material->isDoubleSided = true;
  const auto lit = quad(0.4, material);
  const std::vector<std::shared_ptr<sg::Node>> nodes = addTiltedRow({lit, lit, lit, lit});
  nodes[2]->setEulerAngles({0.2, 3.6, 0.1});
  nodes[3]->setEulerAngles({2.9, 0.4, 0});
  const image::RgbaImage stored = render(160, 120);
  auto positionsOnly =
      sg::Geometry::make({lit->firstSource(sg::GeometrySemantic::vertex)}, lit->elements());
  positionsOnly->setMaterials(lit->materials());
  for (const auto& node : nodes) {
    node->setGeometry(positionsOnly);
  }
  const image::RgbaImage derived = render(160, 120);
  ASSERT_GT(coveredPixels(stored), 3000);
  int differing = 0;
  for (int y = 0; y < stored.height; ++y) {
    for (int x = 0; x < stored.width; ++x) {
      if (!near(pixelAt(derived, x, y), pixelAt(stored, x, y)) && differing++ < 5) {
        ADD_FAILURE() << "pixel " << x << "," << y << ": "
                      << near(pixelAt(derived, x, y), pixelAt(stored, x, y)).message();
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST_F(OffscreenRendererTest, MaterialsWithoutImagesShadeAsTheProgramWithTexturesDoes) {
  // A material that samples no image is drawn by a program without texture lookups. Its bytes
  // must be those of the program with them, which draws a material whose only image cannot be
  // used (its diffuse slot then holds white): lit, shiny and vertex-coloured surfaces.
  addOmniLight();
  const auto withDiffuse = [](sg::MaterialContents diffuse, sg::LightingModel model) {
    auto material = shinyTexturedMaterial({0.2, 0.6, 1, 1});
    material->lightingModel = model;
    material->diffuse.contents = std::move(diffuse);
    return material;
  };
  const sg::LightingModel models[] = {sg::LightingModel::blinn, sg::LightingModel::phong,
                                      sg::LightingModel::physicallyBased};
  const std::vector<std::shared_ptr<sg::Node>> nodes =
      addTiltedRow(std::vector(std::size(models), quad(0.4, sg::Material::make())));
  const auto renderWith = [&](const sg::MaterialContents& diffuse) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      nodes[i]->setGeometry(
          withSources(quad(0.4, withDiffuse(diffuse, models[i])), {whiteColors()}));
    }
    return render(160, 120);
  };
  const image::RgbaImage unusableImage = renderWith(sg::MaterialImage{nullptr, std::nullopt});
  ASSERT_GT(coveredPixels(unusableImage), 3000);
  EXPECT_EQ(renderWith(sg::Color{1, 1, 1, 1}).pixels, unusableImage.pixels);
}

TEST_F(OffscreenRendererTest, TriangleListsLongerThanOneDrawCallAreDrawnWholeAndInOrder) {
  // A blue quad filling the view in the first slice, a nearer red quad over its middle half in
  // the last slice, and degenerate triangles between them.
  const std::vector<float> positions = {-1.5, -1.5, -0.5, 1.5,  -1.5, -0.5, 1.5, 1.5,
                                        -0.5, -1.5, 1.5,  -0.5, -0.5, -0.5, 0,   0.5,
                                        -0.5, 0,    0.5,  0.5,  0,    -0.5, 0.5, 0};
  std::vector<float> colors;
  for (int i = 0; i < 8; ++i) {
    colors.insert(colors.end(), {i < 4 ? 0.0f : 1.0f, 0, i < 4 ? 1.0f : 0.0f, 1});
  }
  std::vector<std::uint32_t> indices = {0, 1, 2, 0, 2, 3};
  indices.resize(3 * (2 * int(detail::kPiecePrimitives) + 100), 0);
  indices.insert(indices.end(), {4, 5, 6, 4, 6, 7});
  auto geometry = sg::Geometry::make(
      {sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3, positions),
       sg::GeometrySource::make(sg::GeometrySemantic::color, 4, colors)},
      {sg::GeometryElement::make(sg::PrimitiveType::triangles, std::move(indices))});
  geometry->setMaterials({constantMaterial({1, 1, 1, 1})});
  add(geometry, {0, 0, -1});
  expectRectangle(render(), 16, 16, 48, 48, {255, 0, 0, 255}, {0, 0, 255, 255});
}

TEST_F(OffscreenRendererTest, SequentialElementsDrawAsTheirStoredIndicesWould) {
  // A fan of thin triangles around the centre, each with vertices of its own, in more slices than
  // one draw call takes: drawn from implied indices and from stored ones.
  const int triangles = 2 * int(detail::kPiecePrimitives) + 100;
  std::vector<float> positions;
  std::vector<float> colors;
  for (int t = 0; t < triangles; ++t) {
    const double a = 2 * M_PI * t / triangles;
    const double b = 2 * M_PI * (t + 1) / triangles;
    positions.insert(positions.end(), {0, 0, 0, float(1.4 * std::cos(a)), float(1.4 * std::sin(a)),
                                       0, float(1.4 * std::cos(b)), float(1.4 * std::sin(b)), 0});
    const float shade = float(t % 7) / 6.0f;
    for (int corner = 0; corner < 3; ++corner) {
      colors.insert(colors.end(), {shade, 1 - shade, float(corner) / 2, 1});
    }
  }
  std::vector<std::uint32_t> stored(positions.size() / 3);
  for (std::uint32_t i = 0; i < stored.size(); ++i) {
    stored[i] = i;
  }
  const auto picture = [&](std::shared_ptr<sg::GeometryElement> element) {
    if (auto previous = scene->rootNode()->childNode("fan", false)) {
      previous->removeFromParent();
    }
    auto geometry =
        sg::Geometry::make({sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3, positions),
                            sg::GeometrySource::make(sg::GeometrySemantic::color, 4, colors)},
                           {std::move(element)});
    geometry->setMaterials({constantMaterial({1, 1, 1, 1})});
    add(geometry, {0, 0, -1})->setName("fan");
    return render();
  };
  const image::RgbaImage fromStored =
      picture(sg::GeometryElement::make(sg::PrimitiveType::triangles, stored));
  const image::RgbaImage fromImplied = picture(sg::GeometryElement::makeSequential(
      sg::PrimitiveType::triangles, static_cast<std::uint32_t>(stored.size())));
  EXPECT_EQ(fromImplied.pixels, fromStored.pixels);
  EXPECT_GT(coveredPixels(fromImplied), kSize * kSize / 2);
}

TEST_F(OffscreenRendererTest, ViewportsOutsideTheLimitsAreRefused) {
  for (auto [w, h] :
       {std::pair{0, 10}, std::pair{10, -1}, std::pair{kMaximumViewportSide + 1, 1}}) {
    try {
      render(w, h);
      FAIL() << w << " x " << h;
    } catch (const GpuError& error) {
      EXPECT_EQ(error.kind(), GpuError::Kind::invalidViewport);
    }
  }
}

TEST_F(OffscreenRendererTest, TwoRenderersEachDrawInTheirOwnContext) {
  add(quad(0.5, constantMaterial({0.2, 0.4, 0.6, 1})), {0, 0, -1});
  const image::RgbaImage expected = render();
  OffscreenRenderer other;
  EXPECT_EQ(other.render(*scene, *camera, kSize, kSize).pixels, expected.pixels);
  // Each keeps its device open for its next frame, whichever context was current last.
  EXPECT_EQ(render().pixels, expected.pixels);
  EXPECT_EQ(other.render(*scene, *camera, kSize, kSize).pixels, expected.pixels);
}

TEST(OffscreenRendererDeviceTest, MissingDeviceIsOneTypedError) {
  SceneFixture fixture;
  OffscreenRenderer renderer(RendererOptions{.simulateMissingDevice = true});
  try {
    renderer.render(*fixture.scene, *fixture.camera, 16, 16);
    FAIL();
  } catch (const GpuError& error) {
    EXPECT_EQ(error.kind(), GpuError::Kind::deviceUnavailable);
  }
}

}  // namespace
}  // namespace orvanel::gpu
