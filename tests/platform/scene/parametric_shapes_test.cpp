#include "platform/scene/parametric_shapes.h"

#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace orvanel::sg {
namespace {

constexpr double kTenDegrees = 3.14159265358979323846 / 18;

glm::dvec3 vec3(const GeometrySource& source, std::size_t i) {
  const auto v = source.vector(i);
  return {v[0], v[1], v[2]};
}

struct ShapeCase {
  std::string name;
  std::function<std::shared_ptr<Geometry>()> make;
  std::size_t vertices;
  std::size_t triangles;
  glm::dvec3 min;
  glm::dvec3 max;
  bool closedConvex;  // every face must point away from the centre
};

std::vector<ShapeCase> shapeCases() {
  return {
      // Gizmo shaft: 19 × 2 side vertices, two caps of 1 + 19. With 18 segments no vertex
      // lies on the z axis: the nearest are 10 degrees off.
      {"cylinder 18",
       [] { return makeCylinder(0.025, 0.72, 18); },
       78,
       72,
       {-0.025, -0.36, -0.025 * std::cos(kTenDegrees)},
       {0.025, 0.36, 0.025 * std::cos(kTenDegrees)},
       true},
      {"cylinder default",
       [] { return makeCylinder(1, 2); },
       49 * 2 + 2 * 50,
       96 + 96,
       {-1, -1, -1},
       {1, 1, 1},
       true},
      // Arrow head: no top cap for a tip.
      {"cone",
       [] { return makeCone(0, 0.09, 0.28); },
       49 * 2 + 50,
       96 + 48,
       {-0.09, -0.14, -0.09},
       {0.09, 0.14, 0.09},
       true},
      {"sphere",
       [] { return makeSphere(2.0); },
       49 * 25,
       2 * 48 * 23,
       {-2, -2, -2},
       {2, 2, 2},
       true},
      // Rotation ring: 96 ring and 16 pipe segments.
      {"torus",
       [] { return makeTorus(0.88, 0.035, 96, 16); },
       97 * 17,
       2 * 96 * 16,
       {-0.915, -0.035, -0.915},
       {0.915, 0.035, 0.915},
       false},
      {"box", [] { return makeBox(1, 2, 3, 0); }, 24, 12, {-0.5, -1, -1.5}, {0.5, 1, 1.5}, true},
      // Gizmo end box: 2·5 + 2 grid lines per axis and face.
      {"chamfered box",
       [] { return makeBox(0.16, 0.16, 0.16, 0.015); },
       6 * 12 * 12,
       6 * 11 * 11 * 2,
       {-0.08, -0.08, -0.08},
       {0.08, 0.08, 0.08},
       true},
      // A chamfer of half the side leaves no flat part.
      {"rounded cube",
       [] { return makeBox(1, 1, 1, 0.5, 2); },
       6 * 5 * 5,
       6 * 4 * 4 * 2,
       {-0.5, -0.5, -0.5},
       {0.5, 0.5, 0.5},
       true},
      {"plane", [] { return makePlane(2, 3, 2, 1); }, 6, 4, {-1, -1.5, 0}, {1, 1.5, 0}, false},
      // The base lies at y = 0, through the origin.
      {"pyramid",
       [] { return makePyramid(1, 2, 3); },
       16,
       6,
       {-0.5, 0, -1.5},
       {0.5, 2, 1.5},
       false},
      // Two rings per cap band and pole, 9 vertices each; the pole bands' triangles are
      // degenerate on one side.
      {"capsule",
       [] { return makeCapsule(0.5, 3, 8, 2); },
       6 * 9,
       5 * 8 * 2,
       {-0.5, -1.5, -0.5},
       {0.5, 1.5, 0.5},
       true},
      // Outer and inner walls of 2 × 9 vertices, and two end rings of 9 + 9.
      {"tube", [] { return makeTube(0.5, 1, 2, 8, 1); }, 72, 64, {-1, -1, -1}, {1, 1, 1}, false},
  };
}

TEST(ParametricShapesTest, CountsSizesNormalsAndWinding) {
  for (const ShapeCase& c : shapeCases()) {
    SCOPED_TRACE(c.name);
    const auto geometry = c.make();
    const auto positions = geometry->firstSource(GeometrySemantic::vertex);
    const auto normals = geometry->firstSource(GeometrySemantic::normal);
    const auto texcoords = geometry->firstSource(GeometrySemantic::texcoord);
    ASSERT_TRUE(positions && normals && texcoords);
    EXPECT_EQ(positions->vectorCount(), c.vertices);
    EXPECT_EQ(normals->vectorCount(), c.vertices);
    EXPECT_EQ(texcoords->componentsPerVector(), 2);
    ASSERT_EQ(geometry->elements().size(), 1u);
    EXPECT_EQ(geometry->elements()[0]->primitiveType(), PrimitiveType::triangles);
    EXPECT_EQ(geometry->elements()[0]->primitiveCount(), c.triangles);
    EXPECT_EQ(geometry->materials().size(), 1u);

    const auto box = geometry->boundingBox();
    ASSERT_TRUE(box);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(box->min[axis], c.min[axis], 1e-6) << "axis " << axis;
      EXPECT_NEAR(box->max[axis], c.max[axis], 1e-6) << "axis " << axis;
    }
    for (std::size_t i = 0; i < normals->vectorCount(); ++i) {
      ASSERT_NEAR(glm::length(vec3(*normals, i)), 1.0, 1e-6) << "vertex " << i;
    }
    for (float t : texcoords->data()) {
      ASSERT_GE(t, 0.0f);
      ASSERT_LE(t, 1.0f);
    }

    // Every non-degenerate triangle faces the way its vertex normals point, and on convex
    // shapes away from the centre.
    const auto indices = geometry->elements()[0]->indices();
    for (std::size_t t = 0; t < indices.size(); t += 3) {
      const glm::dvec3 a = vec3(*positions, indices[t]);
      const glm::dvec3 b = vec3(*positions, indices[t + 1]);
      const glm::dvec3 d = vec3(*positions, indices[t + 2]);
      const glm::dvec3 faceNormal = glm::cross(b - a, d - a);
      if (glm::length(faceNormal) < 1e-12) {
        continue;
      }
      const glm::dvec3 vertexNormals = vec3(*normals, indices[t]) + vec3(*normals, indices[t + 1]) +
                                       vec3(*normals, indices[t + 2]);
      ASSERT_GT(glm::dot(faceNormal, vertexNormals), 0.0) << "triangle " << t / 3;
      if (c.closedConvex) {
        ASSERT_GT(glm::dot(faceNormal, (a + b + d) / 3.0), 0.0) << "triangle " << t / 3;
      }
    }
  }
}

TEST(ParametricShapesTest, ChamferedBoxVerticesLieOnTheRoundedSurface) {
  const double half = 0.5, radius = 0.1;
  const auto geometry = makeBox(1, 1, 1, radius, 5);
  const auto positions = geometry->firstSource(GeometrySemantic::vertex);
  for (std::size_t i = 0; i < positions->vectorCount(); ++i) {
    const glm::dvec3 p = vec3(*positions, i);
    const glm::dvec3 core = glm::clamp(p, glm::dvec3(-(half - radius)), glm::dvec3(half - radius));
    ASSERT_NEAR(glm::length(p - core), radius, 1e-6) << "vertex " << i;
  }
}

TEST(ParametricShapesTest, BadSizesAndSegmentCountsAreRaisedToUsableOnes) {
  const auto cylinder = makeCylinder(-1, 2, 1, 0);
  EXPECT_EQ(cylinder->firstSource(GeometrySemantic::vertex)->vectorCount(), 4u * 2);
  const auto sphere = makeSphere(1, 0);
  EXPECT_EQ(sphere->firstSource(GeometrySemantic::vertex)->vectorCount(), 5u * 3);
  const auto box = makeBox(1, 1, 1, 5);  // the chamfer is limited to half the side
  EXPECT_NEAR(box->boundingBox()->max.x, 0.5, 1e-9);
}

}  // namespace
}  // namespace orvanel::sg
