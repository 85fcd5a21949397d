#include "platform/scene/text_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include <glm/glm.hpp>

#include "support/temporary_test_directory.h"

namespace orvanel::sg {
namespace {

// DejaVu Sans Bold: 2048 units per em, capital letters 1493 units high.
constexpr double kCapHeight = 1493.0 / 2048.0;

glm::dvec3 vec3(const GeometrySource& source, std::size_t i) {
  const auto v = source.vector(i);
  return {v[0], v[1], v[2]};
}

std::size_t triangleCount(const Geometry& geometry) {
  return geometry.elements().at(0)->primitiveCount();
}

// Checks the shape every text geometry has: its sources and element, normals of unit length
// that agree with the winding of every triangle.
void expectWellFormed(const Geometry& geometry) {
  ASSERT_EQ(geometry.sources().size(), 3u);
  const auto positions = geometry.firstSource(GeometrySemantic::vertex);
  const auto normals = geometry.firstSource(GeometrySemantic::normal);
  ASSERT_TRUE(positions && normals && geometry.firstSource(GeometrySemantic::texcoord));
  ASSERT_EQ(geometry.elements().size(), 1u);
  ASSERT_EQ(geometry.elements()[0]->primitiveType(), PrimitiveType::triangles);
  EXPECT_EQ(geometry.materials().size(), 1u);
  const auto indices = geometry.elements()[0]->indices();
  int wrong = 0;
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    const glm::dvec3 a = vec3(*positions, indices[i]);
    const glm::dvec3 facing =
        glm::cross(vec3(*positions, indices[i + 1]) - a, vec3(*positions, indices[i + 2]) - a);
    for (int k = 0; k < 3; ++k) {
      const glm::dvec3 n = vec3(*normals, indices[i + k]);
      if ((std::abs(glm::length(n) - 1.0) > 1e-5 || glm::dot(n, facing) <= 0.0) && wrong++ < 3) {
        ADD_FAILURE() << "triangle " << i / 3 << " faces against its normal";
      }
    }
  }
}

TEST(TextGeometryTest, CapitalLettersAreFlatFrontFacingAndCapHigh) {
  for (const char* letter : {"X", "Y", "Z"}) {
    SCOPED_TRACE(letter);
    const auto geometry = makeText(letter, {.fontSize = 1, .flatness = 0.08, .extrusionDepth = 0});
    expectWellFormed(*geometry);
    // Straight-edged letters: a handful of corners and triangles each.
    EXPECT_GE(geometry->vertexCount(), 8u);
    EXPECT_LE(geometry->vertexCount(), 40u);
    EXPECT_GE(triangleCount(*geometry), 4u);
    EXPECT_LE(triangleCount(*geometry), 40u);
    const auto normals = geometry->firstSource(GeometrySemantic::normal);
    for (std::size_t i = 0; i < geometry->vertexCount(); ++i) {
      ASSERT_EQ(vec3(*normals, i), glm::dvec3(0, 0, 1));
    }
    const BoundingBox box = geometry->boundingBox().value();
    EXPECT_NEAR(box.min.y, 0.0, 1e-6);
    EXPECT_NEAR(box.max.y, kCapHeight, 1e-6);
    EXPECT_EQ(box.min.z, 0.0);
    EXPECT_EQ(box.max.z, 0.0);
    // The glyph starts near the pen's start, about as wide as it is high.
    EXPECT_GT(box.min.x, -0.05);
    EXPECT_LT(box.min.x, 0.05);
    EXPECT_GT(box.max.x - box.min.x, 0.6);
    EXPECT_LT(box.max.x - box.min.x, 0.85);
  }
}

TEST(TextGeometryTest, FontSizeScalesTheTextAndCharactersRunAlongX) {
  const BoundingBox one = makeText("X")->boundingBox().value();
  const BoundingBox three = makeText("X", {.fontSize = 3})->boundingBox().value();
  EXPECT_NEAR(three.max.y, 3 * one.max.y, 1e-5);
  EXPECT_NEAR(three.max.x, 3 * one.max.x, 1e-5);
  // A second letter lands one advance further on; a space moves the pen without drawing.
  const BoundingBox two = makeText("XX")->boundingBox().value();
  const BoundingBox spaced = makeText("X X")->boundingBox().value();
  EXPECT_GT(two.max.x, one.max.x + 0.6);
  EXPECT_GT(spaced.max.x, two.max.x + 0.25);
  EXPECT_EQ(makeText("X X")->vertexCount(), makeText("XX")->vertexCount());
}

TEST(TextGeometryTest, KerningPullsPairsTogether) {
  // The font kerns "AV" but not "AH": after the same "A", the "V" moves left.
  auto right = [](const char* text) { return makeText(text)->boundingBox().value().max.x; };
  EXPECT_LT(right("AV") - right("V"), right("AH") - right("H") - 0.02);
}

TEST(TextGeometryTest, SmallerFlatnessFollowsCurvesWithMoreVertices) {
  std::size_t previous = 0;
  for (double flatness : {0.08, 0.01, 0.001, 0.0001}) {
    const auto geometry = makeText("O", {.flatness = flatness});
    expectWellFormed(*geometry);
    EXPECT_GT(geometry->vertexCount(), previous) << flatness;
    previous = geometry->vertexCount();
  }
  // Straight letters do not change.
  EXPECT_EQ(makeText("X", {.flatness = 0.001})->vertexCount(), makeText("X")->vertexCount());
}

TEST(TextGeometryTest, TextWithoutDrawableGlyphsAndBadStylesGiveEmptyGeometry) {
  struct Case {
    std::string name;
    std::string text;
    TextGeometryStyle style;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"empty", "", {}},
      {"spaces", "   ", {}},
      {"private-use code points", "\xEE\x80\x80\xF3\xB0\x80\x80", {}},
      {"malformed UTF-8", "\xFF\xC0\xAF\xED\xA0\x80", {}},
      {"control characters", std::string("\n\t\0", 3), {}},
      {"font size 0", "X", {.fontSize = 0}},
      {"negative font size", "X", {.fontSize = -1}},
      {"font size NaN", "X", {.fontSize = nan}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto geometry = makeText(c.text, c.style);
    ASSERT_NE(geometry, nullptr);
    expectWellFormed(*geometry);
    EXPECT_EQ(geometry->vertexCount(), 0u);
    EXPECT_FALSE(geometry->boundingBox().has_value());
  }
  // Unreadable characters among readable ones are skipped without a trace.
  EXPECT_EQ(makeText("X\xFF\xEE\x80\x80X")->vertexCount(), makeText("XX")->vertexCount());
}

TEST(TextGeometryTest, UnreadableFontsGiveEmptyGeometry) {
  testing::TemporaryTestDirectory directory;
  const std::filesystem::path notAFont = directory.writeFile("font.ttf", "not a font");
  for (const std::filesystem::path& path :
       {directory.path() / "missing.ttf", notAFont, directory.path()}) {
    const auto geometry = detail::makeTextInFont("X", {}, path);
    ASSERT_NE(geometry, nullptr) << path;
    expectWellFormed(*geometry);
    EXPECT_EQ(geometry->vertexCount(), 0u) << path;
  }
}

TEST(TextGeometryTest, ExtrusionMakesAClosedSolidOfTheFaceTimesTheDepth) {
  // A closed surface wound outwards encloses a positive volume (the divergence theorem over the
  // triangles); for an extrusion it is the front face's area times the depth.
  auto area = [](const Geometry& g) {
    const auto positions = g.firstSource(GeometrySemantic::vertex);
    const auto indices = g.elements()[0]->indices();
    double sum = 0;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
      const glm::dvec3 a = vec3(*positions, indices[i]);
      sum +=
          glm::cross(vec3(*positions, indices[i + 1]) - a, vec3(*positions, indices[i + 2]) - a).z /
          2;
    }
    return sum;
  };
  auto volume = [](const Geometry& g) {
    const auto positions = g.firstSource(GeometrySemantic::vertex);
    const auto indices = g.elements()[0]->indices();
    double sum = 0;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
      sum += glm::dot(vec3(*positions, indices[i]), glm::cross(vec3(*positions, indices[i + 1]),
                                                               vec3(*positions, indices[i + 2]))) /
             6;
    }
    return sum;
  };
  for (const char* text : {"O", "Xg8"}) {
    SCOPED_TRACE(text);
    const auto flat = makeText(text);
    const double faceArea = area(*flat);
    EXPECT_GT(faceArea, 0.1);
    const auto solid = makeText(text, {.extrusionDepth = 0.25});
    expectWellFormed(*solid);
    EXPECT_NEAR(volume(*solid), faceArea * 0.25, faceArea * 0.25 * 1e-4);
    const BoundingBox box = solid->boundingBox().value();
    EXPECT_EQ(box.min.z, 0.0);
    EXPECT_FLOAT_EQ(box.max.z, 0.25);
    // Negative and non-finite depths make flat text.
    for (double depth : {-1.0, std::numeric_limits<double>::infinity()}) {
      EXPECT_EQ(makeText(text, {.extrusionDepth = depth})->vertexCount(), flat->vertexCount());
    }
  }
}

}  // namespace
}  // namespace orvanel::sg
