// Which side of a surface the renderer shows and which way its normal map bends it: mirrored
// nodes keep their fronts toward the camera, and a normal map's lean lights the side it leans to,
// in frames rebuilt from texture coordinates and in frames of the geometry's own tangents.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "platform/gpu/offscreen_renderer.h"
#include "platform/scene/light.h"
#include "support/render_scene_fixture.h"

namespace orvanel::gpu {
namespace {

using testing::coveredPixels;
using testing::pixelAt;
using testing::Rgba;
using testing::SceneFixture;

constexpr int kSize = 64;

class SurfaceOrientationTest : public ::testing::Test, public SceneFixture {
 protected:
  void startAgain() {
    scene = sg::Scene::make();
    light_.reset();
  }

  // One directional light that comes from `from` (shining toward the origin).
  void lightFrom(const glm::dvec3& from) {
    if (!light_) {
      light_ = sg::Node::make("light");
      light_->setLight(sg::Light::make(sg::LightType::directional));
      scene->rootNode()->addChild(light_);
    }
    light_->setPosition(from);
    light_->lookAt(glm::dvec3(0.0));
  }

  image::RgbaImage render() { return renderer.render(*scene, *camera, kSize, kSize); }

  // Checks that a light from the side `side` (x, y) in front of the scene lights the middle of
  // the view, and one from the opposite side barely does.
  void expectLitFromItsSide(glm::dvec2 side) {
    lightFrom({side.x, side.y, 1});
    EXPECT_GT(pixelAt(render(), kSize / 2, kSize / 2)[0], 240);
    lightFrom({-side.x, -side.y, 1});
    EXPECT_LT(pixelAt(render(), kSize / 2, kSize / 2)[0], 160);
  }

  static std::shared_ptr<sg::Material> litMaterial() {
    auto material = sg::Material::make();
    material->lightingModel = sg::LightingModel::lambert;
    return material;
  }

  OffscreenRenderer renderer;

 private:
  std::shared_ptr<sg::Node> light_;
};

TEST_F(SurfaceOrientationTest, MirroredNodesShowTheFrontsOfTheirFaces) {
  // Two single-sided quads facing the camera, lit head-on: the left one as it is, the right one
  // scaled. A mirror in x or y keeps the front toward the camera (and lit like the left one); a
  // mirror in z turns the front away, as does mirroring all three axes.
  const struct {
    glm::dvec3 scale;
    bool frontTowardCamera;
  } cases[] = {
      {{-1, 1, 1}, true},  {{1, -1, 1}, true},    {{-1, -1, 1}, true},
      {{1, 1, -1}, false}, {{-1, -1, -1}, false}, {{2, 1, 1}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.scale.x << " " << c.scale.y << " " << c.scale.z);
    startAgain();
    lightFrom({0, 0, 1});
    add(quad(0.25, litMaterial()), {-0.5, 0, -1});
    add(quad(0.25, litMaterial()), {0.5, 0, -1})->setScale(c.scale);
    const image::RgbaImage image = render();
    const Rgba reference = pixelAt(image, 16, 32);
    ASSERT_EQ(reference, (Rgba{255, 255, 255, 255}));
    if (c.frontTowardCamera) {
      EXPECT_EQ(pixelAt(image, 48, 32), reference);
    } else {
      EXPECT_EQ(pixelAt(image, 48, 32)[3], 0);
    }
  }
}

TEST_F(SurfaceOrientationTest, ADoubleSidedMirroredFaceIsLitOnTheSideTheLightFalls) {
  // Lit from the front, a mirrored double-sided quad shows its lit front; lit from behind, its
  // side toward the camera stays dark.
  auto material = litMaterial();
  material->isDoubleSided = true;
  add(quad(0.5, material), {0, 0, -1})->setScale({-1, 1, 1});
  lightFrom({0, 0, 1});
  EXPECT_EQ(pixelAt(render(), 32, 32), (Rgba{255, 255, 255, 255}));
  lightFrom({0, 0, -3});
  EXPECT_EQ(pixelAt(render(), 32, 32), (Rgba{0, 0, 0, 255}));
}

// A one-texel normal map whose normal leans by `lean` (x along the texture's u, y up or down its
// image as the material's convention says), encoded n × 0.5 + 0.5.
std::shared_ptr<const image::RgbaImage> leaningNormalMap(glm::dvec2 lean) {
  const glm::dvec3 normal = glm::normalize(glm::dvec3(lean * 0.75, 0.66));
  auto image = std::make_shared<image::RgbaImage>(1, 1);
  for (int c = 0; c < 3; ++c) {
    image->pixels[c] = static_cast<std::uint8_t>(std::lround((normal[c] * 0.5 + 0.5) * 255));
  }
  image->pixels[3] = 255;
  return image;
}

// A square of half-size 0.5 facing +Z with normals +Z (unless left out), texture coordinates
// running right and down the image (u mirrored: running left), and, when given, one tangent for
// every vertex.
std::shared_ptr<sg::Geometry> mappedQuad(bool mirroredU, std::optional<glm::vec4> tangent,
                                         bool normals = true) {
  const float u0 = mirroredU ? 1.0f : 0.0f;
  const float u1 = 1.0f - u0;
  std::vector<std::shared_ptr<sg::GeometrySource>> sources{
      sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3,
                               {-0.5, -0.5, 0, 0.5, -0.5, 0, 0.5, 0.5, 0, -0.5, 0.5, 0}),
      sg::GeometrySource::make(sg::GeometrySemantic::texcoord, 2, {u0, 1, u1, 1, u1, 0, u0, 0}),
  };
  if (normals) {
    sources.push_back(sg::GeometrySource::make(sg::GeometrySemantic::normal, 3,
                                               {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
  }
  if (tangent) {
    std::vector<float> tangents;
    for (int v = 0; v < 4; ++v) {
      tangents.insert(tangents.end(), {tangent->x, tangent->y, tangent->z, tangent->w});
    }
    sources.push_back(sg::GeometrySource::make(sg::GeometrySemantic::tangent, 4, tangents));
  }
  return sg::Geometry::make(
      sources, {sg::GeometryElement::make(sg::PrimitiveType::triangles, {0, 1, 2, 0, 2, 3})});
}

TEST_F(SurfaceOrientationTest, ANormalMapLightsTheSideItsNormalLeansTo) {
  // Each case: how the quad and its map are made, and the side of the scene (x, y) the map's
  // lean points to once drawn; a light from that side lights the quad, one from the opposite
  // side barely does.
  const struct {
    const char* name;
    bool mirroredU;
    std::optional<glm::vec4> tangent;
    sg::NormalMapGreen green;
    glm::dvec3 scale;
    glm::dvec2 lean;
    glm::dvec2 litSide;
  } cases[] = {
      {"up the image", false, std::nullopt, sg::NormalMapGreen::up, {1, 1, 1}, {0, 1}, {0, 1}},
      {"along u", false, std::nullopt, sg::NormalMapGreen::up, {1, 1, 1}, {1, 0}, {1, 0}},
      {"along a mirrored u",
       true,
       std::nullopt,
       sg::NormalMapGreen::up,
       {1, 1, 1},
       {1, 0},
       {-1, 0}},
      {"green down the image",
       false,
       std::nullopt,
       sg::NormalMapGreen::down,
       {1, 1, 1},
       {0, 1},
       {0, -1}},
      {"on a mirrored node",
       false,
       std::nullopt,
       sg::NormalMapGreen::up,
       {-1, 1, 1},
       {1, 0},
       {-1, 0}},
      // The geometry's tangents decide the frame, whatever the texture coordinates say: a
      // tangent running up the quad turns a lean along u upward.
      {"along a tangent",
       false,
       glm::vec4(1, 0, 0, 1),
       sg::NormalMapGreen::up,
       {1, 1, 1},
       {1, 0},
       {1, 0}},
      {"up a tangent frame",
       false,
       glm::vec4(1, 0, 0, 1),
       sg::NormalMapGreen::up,
       {1, 1, 1},
       {0, 1},
       {0, 1}},
      {"along a tangent running up",
       false,
       glm::vec4(0, 1, 0, 1),
       sg::NormalMapGreen::up,
       {1, 1, 1},
       {1, 0},
       {0, 1}},
      {"along a mirrored tangent",
       true,
       glm::vec4(-1, 0, 0, -1),
       sg::NormalMapGreen::up,
       {1, 1, 1},
       {1, 0},
       {-1, 0}},
      {"up a mirrored tangent frame",
       true,
       glm::vec4(-1, 0, 0, -1),
       sg::NormalMapGreen::up,
       {1, 1, 1},
       {0, 1},
       {0, 1}},
      {"up a tangent frame on a mirrored node",
       false,
       glm::vec4(1, 0, 0, 1),
       sg::NormalMapGreen::up,
       {-1, 1, 1},
       {0, 1},
       {0, 1}},
      {"along a tangent on a mirrored node",
       false,
       glm::vec4(1, 0, 0, 1),
       sg::NormalMapGreen::up,
       {-1, 1, 1},
       {1, 0},
       {-1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startAgain();
    auto material = litMaterial();
    material->normal.contents = sg::MaterialImage{leaningNormalMap(c.lean), std::nullopt};
    material->normalMapGreen = c.green;
    auto geometry = mappedQuad(c.mirroredU, c.tangent);
    geometry->setMaterials({material});
    add(geometry, {0, 0, -1})->setScale(c.scale);
    expectLitFromItsSide(c.litSide);
  }
}

TEST_F(SurfaceOrientationTest, ANormalMapSeenFromBehindIsTheFrontTurnedAround) {
  // A double-sided quad turned half a turn about Y shows its back. A thin sheet's back is its
  // front turned around: where the front bulges toward the map's lean, the back is hollow, and
  // seen from behind (u now running left) a lean along u still lights the side u started on,
  // while a lean up the image lights the side below. Frames rebuilt from texture coordinates,
  // with vertex normals or without, turn as the geometry's own tangents do.
  const struct {
    const char* name;
    std::optional<glm::vec4> tangent;
    bool normals;
    glm::dvec2 lean;
    glm::dvec2 litSide;
  } cases[] = {
      {"along u", std::nullopt, true, {1, 0}, {1, 0}},
      {"up the image", std::nullopt, true, {0, 1}, {0, -1}},
      {"along u without vertex normals", std::nullopt, false, {1, 0}, {1, 0}},
      {"up the image without vertex normals", std::nullopt, false, {0, 1}, {0, -1}},
      {"along a tangent", glm::vec4(1, 0, 0, 1), true, {1, 0}, {1, 0}},
      {"up a tangent frame", glm::vec4(1, 0, 0, 1), true, {0, 1}, {0, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startAgain();
    auto material = litMaterial();
    material->isDoubleSided = true;
    material->normal.contents = sg::MaterialImage{leaningNormalMap(c.lean), std::nullopt};
    auto geometry = mappedQuad(false, c.tangent, c.normals);
    geometry->setMaterials({material});
    add(geometry, {0, 0, -1})->setEulerAngles({0, M_PI, 0});
    expectLitFromItsSide(c.litSide);
  }
}

}  // namespace
}  // namespace orvanel::gpu
