#include "parts/rigid_local_transform_analyzer.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

namespace orvanel {
namespace {

using RigidLocalTransformAnalyzer::decompose;
using RigidLocalTransformAnalyzer::maximumDifference;

glm::mat4 trs(glm::vec3 t, float degreesAboutY, glm::vec3 s) {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), t);
  m = glm::rotate(m, glm::radians(degreesAboutY), glm::vec3(0, 1, 0));
  return glm::scale(m, s);
}

void expectQuat(const glm::quat& q, float x, float y, float z, float w) {
  EXPECT_NEAR(q.x, x, 1e-6f);
  EXPECT_NEAR(q.y, y, 1e-6f);
  EXPECT_NEAR(q.z, z, 1e-6f);
  EXPECT_NEAR(q.w, w, 1e-6f);
}

TEST(RigidLocalTransformAnalyzer, IdentitySplitsIntoNeutralParts) {
  const auto split = decompose(glm::mat4(1.0f));
  ASSERT_TRUE(split);
  EXPECT_EQ(split->translation, glm::vec3(0.0f));
  EXPECT_EQ(split->scale, glm::vec3(1.0f));
  EXPECT_EQ(split->orientation.x, 0.0f);
  EXPECT_EQ(split->orientation.y, 0.0f);
  EXPECT_EQ(split->orientation.z, 0.0f);
  EXPECT_EQ(split->orientation.w, 1.0f);
}

TEST(RigidLocalTransformAnalyzer, TranslationRotationAndScaleAreRecovered) {
  const glm::mat4 m = trs({1, 2, 3}, 90.0f, {2, 2, 2});
  const auto split = decompose(m);
  ASSERT_TRUE(split);
  EXPECT_EQ(split->translation, glm::vec3(1, 2, 3));
  EXPECT_NEAR(split->scale.x, 2.0f, 1e-6f);
  EXPECT_NEAR(split->scale.y, 2.0f, 1e-6f);
  EXPECT_NEAR(split->scale.z, 2.0f, 1e-6f);
  expectQuat(split->orientation, 0.0f, 0.7071068f, 0.0f, 0.7071068f);
  EXPECT_LE(maximumDifference(split->matrix(), m), 1e-4f);
}

TEST(RigidLocalTransformAnalyzer, MirrorsEndUpOnTheXScale) {
  const auto mirrorX = decompose(glm::scale(glm::mat4(1.0f), glm::vec3(-1, 1, 1)));
  ASSERT_TRUE(mirrorX);
  EXPECT_EQ(mirrorX->scale, glm::vec3(-1, 1, 1));
  expectQuat(mirrorX->orientation, 0, 0, 0, 1);

  const auto mirrorY = decompose(glm::scale(glm::mat4(1.0f), glm::vec3(1, -1, 1)));
  ASSERT_TRUE(mirrorY);
  EXPECT_EQ(mirrorY->scale, glm::vec3(-1, 1, 1));
  // A half turn about z, either sign of the quaternion.
  EXPECT_NEAR(std::fabs(mirrorY->orientation.z), 1.0f, 1e-6f);
  EXPECT_NEAR(mirrorY->orientation.w, 0.0f, 1e-6f);
}

TEST(RigidLocalTransformAnalyzer, NonUniformScaleIsAccepted) {
  const auto split = decompose(trs({0, 0, 0}, 30.0f, {1, 5, 0.01f}));
  ASSERT_TRUE(split);
  EXPECT_NEAR(split->scale.y, 5.0f, 1e-5f);
  EXPECT_NEAR(split->scale.z, 0.01f, 1e-7f);
}

TEST(RigidLocalTransformAnalyzer, UnsafeMatricesHaveNoSplit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    glm::mat4 matrix;
  };
  glm::mat4 shear(1.0f);
  shear[1] = glm::vec4(0.001f, 1.0f, 0.0f, 0.0f);  // unit axes meet with a dot product of 0.001
  glm::mat4 projective(1.0f);
  projective[2].w = 0.01f;  // bottom row (0, 0, 0.01, 1)
  glm::mat4 homogeneous(1.0f);
  homogeneous[3].w = 2.0f;
  glm::mat4 withNaN(1.0f);
  withNaN[3].x = nan;
  glm::mat4 withInfinity(1.0f);
  withInfinity[1].z = inf;
  const Case cases[] = {
      {"tiny x scale", glm::scale(glm::mat4(1.0f), glm::vec3(1e-7f, 1, 1))},
      {"tiny y scale", glm::scale(glm::mat4(1.0f), glm::vec3(1, 1e-7f, 1))},
      {"tiny z scale", glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, 1e-7f))},
      {"shear", shear},
      {"projective bottom row", projective},
      {"homogeneous w of 2", homogeneous},
      {"NaN", withNaN},
      {"infinity", withInfinity},
      {"zero matrix", glm::mat4(0.0f)},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(decompose(c.matrix)) << c.name;
  }
}

TEST(RigidLocalTransformAnalyzer, ToleranceGrowsWithTheLargestElement) {
  // Axes skewed by 8e-5 (within the orthogonality limit): recomposing drifts by about half the
  // skew times the scale, ~0.4 at scale 10,000, inside a tolerance of 1e-4 × 10,000 = 1.
  glm::mat4 large = glm::scale(glm::mat4(1.0f), glm::vec3(10000.0f));
  large[0].y = 0.8f;
  const auto split = decompose(large);
  ASSERT_TRUE(split);
  EXPECT_GT(maximumDifference(split->matrix(), large), 1e-4f);
}

TEST(RigidLocalTransformAnalyzer, MaximumDifferenceAndReplacementOrientation) {
  const glm::mat4 m = trs({4, 5, 6}, 45.0f, {1, 2, 3});
  EXPECT_EQ(maximumDifference(m, m), 0.0f);
  glm::mat4 other = m;
  other[2][1] += 0.5f;
  other[3][0] -= 0.25f;
  EXPECT_FLOAT_EQ(maximumDifference(m, other), 0.5f);

  RigidLocalTRS split{{4, 5, 6}, glm::quat(0.0f, 0.0f, 1.0f, 0.0f), {1, 2, 3}};
  const glm::mat4 turned = split.matrix(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_EQ(turned[0], glm::vec4(1, 0, 0, 0));
  EXPECT_EQ(turned[1], glm::vec4(0, 2, 0, 0));
  EXPECT_EQ(turned[2], glm::vec4(0, 0, 3, 0));
  EXPECT_EQ(turned[3], glm::vec4(4, 5, 6, 1));
  // Without a replacement the stored half turn about y flips x and z.
  EXPECT_EQ(split.matrix()[0], glm::vec4(-1, 0, 0, 0));
  EXPECT_EQ(split.matrix()[2], glm::vec4(0, 0, -3, 0));
}

}  // namespace
}  // namespace orvanel
