/*
 * Checks what planFrame makes of a scene built through SceneFixture on a 64 × 32 viewport: one
 * draw per geometry element with its material, draw order, front-face winding under mirroring
 * scales, draw state taken from the material, the ambient sum and the view-space lights. Each
 * plan() call plans the scene afresh, so a test can change a node or material and plan again.
 * Fixture-free tests cover the transparency verdict for materials and textures, the reversed-depth
 * projection matrix and polygon triangulation.
 */
#include "platform/gpu/frame_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "platform/gpu/element_indices.h"
#include "support/render_scene_fixture.h"

namespace orvanel::gpu::detail {
namespace {

using gpu::testing::SceneFixture;

class FramePlanTest : public ::testing::Test, public SceneFixture {
 protected:
  // Plans the fixture's current scene from its root with the fixture camera; only the size and
  // background are set, and every other setting keeps its default.
  FramePlan plan(sg::Color background = sg::Color::clear()) {
    FrameSettings settings;
    settings.width = 64;
    settings.height = 32;
    settings.background = background;
    return planFrame(*scene->rootNode(), *camera, settings);
  }
};

// Three elements against two materials: the material is picked by element index modulo the
// material count, so element 2 gets the first again (2 mod 2 = 0).
TEST_F(FramePlanTest, OneDrawPerElementWithMaterialsCycling) {
  auto positions =
      sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3, {0, 0, 0, 1, 0, 0, 0, 1, 0});
  std::vector<std::shared_ptr<sg::GeometryElement>> elements;
  for (int i = 0; i < 3; ++i) {
    elements.push_back(sg::GeometryElement::make(sg::PrimitiveType::triangles, {0, 1, 2}));
  }
  auto geometry = sg::Geometry::make({positions}, elements);
  auto first = sg::Material::make();
  auto second = sg::Material::make();
  geometry->setMaterials({first, second});
  add(geometry, {0, 0, -1});
  add(geometry, {0, 0, -2});  // the same geometry shown twice

  // Two nodes times three elements gives six draws, and both nodes point at the one shared
  // geometry.
  const FramePlan frame = plan();
  ASSERT_EQ(frame.draws.size(), 6u);
  const sg::Material* expected[] = {first.get(), second.get(), first.get()};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(frame.draws[i].geometry, geometry.get());
    EXPECT_EQ(frame.draws[i].elementIndex, i % 3);
    EXPECT_EQ(frame.draws[i].material, expected[i % 3]);
  }
}

// The parent's hidden flag removes both the quad's draw and the light below it, though neither
// child is hidden itself.
TEST_F(FramePlanTest, HiddenSubtreesAreLeftOut) {
  auto parent = sg::Node::make("parent");
  scene->rootNode()->addChild(parent);
  add(quad(1, constantMaterial({1, 1, 1, 1})), {0, 0, -1}, parent);
  auto light = sg::Node::make("light");
  light->setLight(sg::Light::make(sg::LightType::directional));
  parent->addChild(light);
  EXPECT_EQ(plan().draws.size(), 1u);
  EXPECT_EQ(plan().lights.size(), 1u);
  parent->setHidden(true);
  EXPECT_TRUE(plan().draws.empty());
  EXPECT_TRUE(plan().lights.empty());
}

// Rendering order outranks everything: the glass underlay at order −1 comes first and the opaque
// overlay at 100 comes last. Between them the opaque wall precedes both glass quads, and the glass
// runs far to near (−5 before −1).
TEST_F(FramePlanTest, OrderIsRenderingOrderThenOpaqueThenTransparentFarToNear) {
  auto opaque = constantMaterial({1, 1, 1, 1});
  auto glass = constantMaterial({1, 1, 1, 0.5});
  auto nearGlass = add(quad(1, glass), {0, 0, -1});
  auto farGlass = add(quad(1, glass), {0, 0, -5});
  auto wall = add(quad(1, opaque), {0, 0, -3});
  auto overlay = add(quad(1, opaque), {0, 0, -2});
  overlay->setRenderingOrder(100);
  auto underlay = add(quad(1, glass), {0, 0, -9});
  underlay->setRenderingOrder(-1);

  const FramePlan frame = plan();
  std::vector<const sg::Node*> order;
  for (const DrawItem& draw : frame.draws) {
    order.push_back(draw.node);
  }
  EXPECT_EQ(order, (std::vector<const sg::Node*>{underlay.get(), wall.get(), farGlass.get(),
                                                 nearGlass.get(), overlay.get()}));
}

TEST_F(FramePlanTest, FrontFacesTurnClockwiseWhereTheWorldTransformMirrors) {
  // The scale of a parent and of its child: the fronts turn clockwise on screen exactly when
  // the product mirrors (an odd number of negative factors).
  const struct {
    glm::dvec3 parent;
    glm::dvec3 child;
    FrontFace expected;
  } cases[] = {
      {{1, 1, 1}, {1, 1, 1}, FrontFace::counterClockwise},
      {{-1, 1, 1}, {1, 1, 1}, FrontFace::clockwise},
      {{1, 1, 1}, {1, 1, -2}, FrontFace::clockwise},
      {{1, -1, 1}, {-1, 1, 1}, FrontFace::counterClockwise},
      {{-1, -1, -1}, {1, 1, 1}, FrontFace::clockwise},
  };
  // For example, a parent {1, −1, 1} and a child {−1, 1, 1} multiply to {−1, −1, 1}: two negatives
  // cancel, so the winding stays counter-clockwise. The magnitude of a factor (the −2) plays no
  // part.
  for (const auto& c : cases) {
    scene = sg::Scene::make();
    auto parent = sg::Node::make("parent");
    parent->setScale(c.parent);
    scene->rootNode()->addChild(parent);
    add(quad(1, constantMaterial({1, 1, 1, 1})), {0, 0, -1}, parent)->setScale(c.child);
    const FramePlan frame = plan();
    ASSERT_EQ(frame.draws.size(), 1u);
    EXPECT_EQ(frame.draws[0].state.frontFace, c.expected)
        << c.parent.x << c.parent.y << c.parent.z << " " << c.child.x << c.child.y << c.child.z;
  }
}

// A plain opaque material yields the default DrawState.
TEST_F(FramePlanTest, MaterialSwitchesBecomeDrawState) {
  auto material = constantMaterial({1, 1, 1, 1});
  add(quad(1, material), {0, 0, -1});
  EXPECT_EQ(plan().draws[0].state, DrawState{});

  material->isDoubleSided = true;
  material->fillMode = sg::FillMode::lines;
  material->readsFromDepthBuffer = false;
  material->writesToDepthBuffer = false;
  material->blendMode = sg::BlendMode::add;
  // Setting isDoubleSided turns culling off. Additive blending marks the draw transparent even
  // though the material's colour is fully opaque.
  const DrawItem draw = plan().draws[0];
  EXPECT_EQ(draw.state, (DrawState{sg::BlendMode::add, FaceCulling::none, false, false, true}));
  EXPECT_TRUE(draw.transparent);

  // Once the material is single-sided again, culling follows cullMode.
  material->isDoubleSided = false;
  material->cullMode = sg::CullMode::front;
  EXPECT_EQ(plan().draws[0].state.culling, FaceCulling::front);
}

// A default material is opaque. A transparency below 1, an image with any texel alpha under 255,
// or contents set on the transparent property each make it transparent.
TEST(TransparencyTest, MaterialsThatCanLetTheBackgroundThrough) {
  auto material = sg::Material::make();
  EXPECT_FALSE(isTransparent(*material));
  material->transparency = 0.99;
  EXPECT_TRUE(isTransparent(*material));

  auto pixels = std::make_shared<image::RgbaImage>(2, 1);
  // Only the second texel is below full alpha, and that alone is enough.
  pixels->pixels = {0, 0, 0, 255, 0, 0, 0, 254};
  auto textured = sg::Material::make();
  textured->diffuse.contents = sg::MaterialImage{pixels, std::nullopt};
  EXPECT_TRUE(isTransparent(*textured));

  auto masked = sg::Material::make();
  masked->transparent.contents = sg::Color{0, 0, 0, 1};
  EXPECT_TRUE(isTransparent(*masked));

  // A cut-out, or a material that ignores alpha, draws opaque pixels only, whatever its
  // opacity, and is drawn with the opaque ones, unless it blends otherwise.
  const std::pair<const char*, void (*)(sg::Material&)> opaqueWays[] = {
      {"cut out", [](sg::Material& m) { m.alphaCutoff = 0.5; }},
      {"ignores alpha", [](sg::Material& m) { m.ignoresAlpha = true; }},
  };
  for (const auto& [way, makeOpaque] : opaqueWays) {
    SCOPED_TRACE(way);
    for (const auto& source : {masked, textured}) {
      // Works on a copy so that masked and textured stay unchanged for the next pass of the loop.
      auto material = source->copy();
      material->transparency = 0.5;
      makeOpaque(*material);
      EXPECT_FALSE(isTransparent(*material));
      material->blendMode = sg::BlendMode::add;
      EXPECT_TRUE(isTransparent(*material));
    }
  }
}

// A textured material is sorted with the transparent draws by the alpha its image was found to
// hold when it was decoded (its pixels are given up once uploaded) and by how it reads that alpha.
TEST(TransparencyTest, TexturedMaterialsGoByTheAlphaRecordedAtDecodeAndHowItIsRead) {
  // The image's first texel is always opaque, so the second texel's alpha decides what the image
  // records. read changes how the diffuse property maps the image's channels.
  struct Case {
    const char* label;
    std::uint8_t alpha;  // of the image's second texel
    void (*read)(sg::MaterialProperty&);
    bool transparent;
  };
  const Case cases[] = {
      {"opaque image", 255, [](sg::MaterialProperty&) {}, false},
      {"translucent image", 254, [](sg::MaterialProperty&) {}, true},
      {"opaque image, factor alpha below 1", 255,
       [](sg::MaterialProperty& p) { p.imageFactor.a = 0.5; }, true},
      {"translucent image, alpha read as 1", 254,
       [](sg::MaterialProperty& p) {
         // Clearing the alpha-to-alpha weight and offsetting alpha by 1 makes the read alpha a
         // constant 1, so a 254 texel no longer counts.
         p.imageChannels[3][3] = 0.0;
         p.imageOffset.a = 1.0;
       },
       false},
      {"opaque image, alpha read as 0.5", 255,
       [](sg::MaterialProperty& p) {
         // The same constant set to 0.5 instead makes even a fully opaque image read as half
         // transparent.
         p.imageChannels[3][3] = 0.0;
         p.imageOffset.a = 0.5;
       },
       true},
      {"opaque image, alpha read from red", 255,
       [](sg::MaterialProperty& p) {
         p.imageChannels[3][3] = 0.0;
         // With alpha fed from red instead of from the image's own alpha, the material is judged
         // transparent, although the image's alpha is 255 everywhere.
         p.imageChannels[0][3] = 1.0;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto pixels = std::make_shared<image::RgbaImage>(2, 1);
    pixels->pixels = {0, 0, 0, 255, 0, 0, 0, c.alpha};
    auto decoded = std::make_shared<image::TextureImage>(pixels);
    // The pixels are released before the material ever sees the image. The verdict can therefore
    // come only from what the TextureImage recorded when it was built.
    decoded->releasePixels();
    auto material = sg::Material::make();
    material->diffuse.contents.emplace<sg::MaterialImage>(decoded);
    c.read(material->diffuse);
    EXPECT_EQ(isTransparent(*material), c.transparent);
  }
}

// Ambient lights add into ambientLight and are left out of lights, so only the sun and the lamp
// remain. Red 1.5 and green 0.5 work out as 0.5 from the white light at intensity 500 plus 1 from
// the red light at its default intensity, which adds to red alone.
TEST_F(FramePlanTest, LightsAreInViewSpaceAndScaledByIntensity) {
  camera->setPosition({0, 0, 5});
  auto ambient = sg::Node::make("ambient");
  ambient->setLight(sg::Light::make(sg::LightType::ambient));
  ambient->light()->intensity = 500;
  auto secondAmbient = sg::Node::make("ambient 2");
  secondAmbient->setLight(sg::Light::make(sg::LightType::ambient));
  secondAmbient->light()->color = sg::Color{1, 0, 0, 1};
  auto sun = sg::Node::make("sun");
  sun->setLight(sg::Light::make(sg::LightType::directional));
  sun->setEulerAngles({-1.5707963267948966, 0, 0});  // shining straight down
  auto lamp = sg::Node::make("lamp");
  lamp->setLight(sg::Light::make(sg::LightType::omni));
  lamp->setPosition({1, 2, 3});
  for (auto& node : {ambient, secondAmbient, sun, lamp}) {
    scene->rootNode()->addChild(node);
  }

  const FramePlan frame = plan();
  EXPECT_NEAR(frame.ambientLight.r, 1.5f, 1e-6);
  EXPECT_NEAR(frame.ambientLight.g, 0.5f, 1e-6);
  ASSERT_EQ(frame.lights.size(), 2u);
  EXPECT_EQ(frame.lights[0].type, sg::LightType::directional);
  // The camera is not rotated, so the sun's straight-down direction keeps y = −1 in view space.
  EXPECT_NEAR(frame.lights[0].direction.y, -1.0f, 1e-6);
  EXPECT_NEAR(frame.lights[1].position.x, 1.0f, 1e-6);
  EXPECT_NEAR(frame.lights[1].position.y, 2.0f, 1e-6);
  EXPECT_NEAR(frame.lights[1].position.z, -2.0f, 1e-6);  // 3 − 5 in front of the camera
}

// The node's own rotation and the camera's yaw must both vanish from the upper 3 × 3, leaving only
// the scale of 2 on its diagonal. The translation must still equal the node's position seen
// through the inverse camera transform.
TEST_F(FramePlanTest, BillboardsLoseTheirRotationButKeepPositionAndScale) {
  auto node = add(quad(1, constantMaterial({1, 1, 1, 1})), {1, 2, -3});
  node->setEulerAngles({0.3, 1.1, -0.4});
  node->setScale({2, 2, 2});
  node->setConstraints({sg::NodeConstraint::billboard});
  camera->setEulerAngles({0, 0.5, 0});
  const glm::mat4 modelView = plan().draws[0].modelView;
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) {
      EXPECT_NEAR(modelView[c][r], c == r ? 2.0f : 0.0f, 1e-5) << c << "," << r;
    }
  }
  const glm::dvec4 expected = glm::inverse(camera->worldTransform()) * glm::dvec4(1, 2, -3, 1);
  EXPECT_NEAR(modelView[3][0], expected.x, 1e-5);
  EXPECT_NEAR(modelView[3][2], expected.z, 1e-5);
}

// White at alpha 0.5 premultiplies to 0.5 in red. The default clear background gives all zeros.
TEST_F(FramePlanTest, BackgroundBecomesLinearPremultipliedClearColour) {
  const FramePlan frame = plan({1, 1, 1, 0.5});
  EXPECT_FLOAT_EQ(frame.clearColor.r, 0.5f);
  EXPECT_FLOAT_EQ(frame.clearColor.a, 0.5f);
  EXPECT_EQ(plan().clearColor, glm::vec4(0.0f));
}

TEST(ProjectionTest, ReversedDepthPutsTheNearPlaneAtOneAndTheFarPlaneAtZero) {
  sg::Camera camera;
  camera.zNear = 0.001;
  camera.zFar = 10000;
  camera.fieldOfView = 90;
  // Aspect 2 with reversed depth: the near distance should map to depth 1 and the far distance to
  // 0.
  const glm::dmat4 p = projectionMatrix(camera, 2.0, true);
  auto depth = [&](double distance) {
    const glm::dvec4 clip = p * glm::dvec4(0, 0, -distance, 1);
    return clip.z / clip.w;
  };
  EXPECT_NEAR(depth(0.001), 1.0, 1e-12);
  EXPECT_NEAR(depth(10000), 0.0, 1e-12);
  // Surfaces a metre apart at 5000 m still get distinct 32-bit float depths.
  EXPECT_NE(static_cast<float>(depth(5000)), static_cast<float>(depth(5001)));
  // 90° vertical field of view with aspect 2: x spans ±2 at distance 1.
  const glm::dvec4 edge = p * glm::dvec4(2, 1, -1, 1);
  EXPECT_NEAR(edge.x / edge.w, 1.0, 1e-12);
  EXPECT_NEAR(edge.y / edge.w, 1.0, 1e-12);

  camera.usesOrthographicProjection = true;
  camera.orthographicScale = 3;
  // An orthographic scale of 3 with aspect 2 spans ±6 across and ±3 up and down. The corner at the
  // near distance therefore lands at (1, 1) with depth 1.
  const glm::dmat4 o = projectionMatrix(camera, 2.0, true);
  const glm::dvec4 corner = o * glm::dvec4(6, 3, -0.001, 1);
  EXPECT_NEAR(corner.x, 1.0, 1e-12);
  EXPECT_NEAR(corner.y, 1.0, 1e-12);
  EXPECT_NEAR(corner.z, 1.0, 1e-12);
}

// Each polygon is fanned from its first index, so {4, 3} gives 0 1 2, 0 2 3 and then 4 5 6. Output
// stops at the first count below 3, or at a count longer than the indices that remain (9 against
// 4), keeping only the polygons before it.
TEST(TriangulatePolygonsTest, FansEachPolygonAndStopsAtBadCounts) {
  const std::vector<std::uint32_t> indices = {0, 1, 2, 3, 4, 5, 6};
  EXPECT_EQ(triangulatePolygons(indices, std::vector<std::uint32_t>{4, 3}),
            (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6}));
  EXPECT_EQ(triangulatePolygons(indices, std::vector<std::uint32_t>{3, 2, 2}),
            (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(triangulatePolygons(indices, std::vector<std::uint32_t>{3, 9}),
            (std::vector<std::uint32_t>{0, 1, 2}));
}

}  // namespace
}  // namespace orvanel::gpu::detail
