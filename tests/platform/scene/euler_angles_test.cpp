/*
 * Tests quaternionFromEulerAngles and eulerAnglesFromQuaternion. The first builds a rotation as an
 * x turn times a y turn times a z turn. The second takes it back to angles, with y kept within
 * ±π/2. Rotations are compared either as quaternions up to sign or as 3×3 matrices within a small
 * tolerance. The cases cover angles inside and outside that range, the gimbal lock at y = ±π/2,
 * unnormalised quaternions and the zero quaternion.
 */
#include "platform/scene/euler_angles.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

namespace orvanel::sg {
namespace {

constexpr double kPi = std::numbers::pi;

// glm::rotate turns an identity 4×4 matrix, and its upper-left 3×3 is the pure rotation.
glm::dmat3 rotationX(double a) {
  return glm::dmat3(glm::rotate(glm::dmat4(1.0), a, {1, 0, 0}));
}
glm::dmat3 rotationY(double a) {
  return glm::dmat3(glm::rotate(glm::dmat4(1.0), a, {0, 1, 0}));
}
glm::dmat3 rotationZ(double a) {
  return glm::dmat3(glm::rotate(glm::dmat4(1.0), a, {0, 0, 1}));
}

// For unit quaternions a dot product of ±1 means the same rotation.
void expectSameRotation(const glm::dquat& a, const glm::dquat& b) {
  // q and −q are the same orientation.
  EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0, 1e-12) << glm::dot(a, b);
}

// glm matrices are column-major, so a[c][r] is column c, row r.
void expectMatrixNear(const glm::dmat3& a, const glm::dmat3& b) {
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) {
      EXPECT_NEAR(a[c][r], b[c][r], 1e-12) << "column " << c << " row " << r;
    }
  }
}

// Every entry keeps |y| below π/2 and x and z within (−π, π), so decomposing gives the same angles
// back. The last entry sits 1e-3 short of the lock.
const glm::dvec3 kAngleTable[] = {
    {0.0, 0.0, 0.0},
    {0.3, 0.0, 0.0},
    {0.0, 0.4, 0.0},
    {0.0, 0.0, -0.5},
    {-1.0471975, 0.78539813, 0.0},  // the key light's angles
    {-0.1841265, 0.0, 0.0},         // a raised front camera
    {0.7, -1.2, 2.5},
    {-2.9, 1.4, -3.0},
    {kPi / 2 - 1e-3, 0.2, 0.1},
};

TEST(EulerAnglesTest, QuaternionIsTheProductOfAxisTurnsXThenYThenZ) {
  for (const glm::dvec3& a : kAngleTable) {
    SCOPED_TRACE(testing::Message() << a.x << ", " << a.y << ", " << a.z);
    const glm::dquat q = quaternionFromEulerAngles(a);
    const glm::dquat product = glm::angleAxis(a.x, glm::dvec3(1, 0, 0)) *
                               glm::angleAxis(a.y, glm::dvec3(0, 1, 0)) *
                               glm::angleAxis(a.z, glm::dvec3(0, 0, 1));
    expectSameRotation(q, product);
    EXPECT_NEAR(glm::length(q), 1.0, 1e-15);
    // mat3_cast(q) equals Rx·Ry·Rz, so a vector is turned about z first, then y, then x.
    expectMatrixNear(glm::mat3_cast(q), rotationX(a.x) * rotationY(a.y) * rotationZ(a.z));
  }
}

TEST(EulerAnglesTest, DecompositionGivesBackTheAnglesInsideTheMainRange) {
  for (const glm::dvec3& a : kAngleTable) {
    SCOPED_TRACE(testing::Message() << a.x << ", " << a.y << ", " << a.z);
    const glm::dvec3 back = eulerAnglesFromQuaternion(quaternionFromEulerAngles(a));
    EXPECT_NEAR(back.x, a.x, 1e-9);
    EXPECT_NEAR(back.y, a.y, 1e-9);
    EXPECT_NEAR(back.z, a.z, 1e-9);
  }
}

TEST(EulerAnglesTest, AnglesOutsideTheMainRangeComeBackAsTheSameOrientation) {
  // These entries lie on the lock or beyond the main range, so other angles may come back. Only
  // the orientation, and a y within π/2 + 1e-12, is checked.
  const glm::dvec3 table[] = {{0.0, kPi / 2, 0.0},  {0.0, -kPi / 2, 0.0}, {0.4, kPi / 2, -0.3},
                              {0.4, -kPi / 2, 0.9}, {3.5, 2.0, -4.0},     {0.0, kPi, 0.0}};
  for (const glm::dvec3& a : table) {
    SCOPED_TRACE(testing::Message() << a.x << ", " << a.y << ", " << a.z);
    const glm::dquat q = quaternionFromEulerAngles(a);
    const glm::dvec3 back = eulerAnglesFromQuaternion(q);
    expectSameRotation(quaternionFromEulerAngles(back), q);
    EXPECT_LE(std::abs(back.y), kPi / 2 + 1e-12);
  }
}

TEST(EulerAnglesTest, OrientationsNearGimbalLockSurviveTheRoundTrip) {
  // Side views of a contact sheet turn by a yaw of about ±90 degrees, where x and z are nearly
  // interchangeable; the orientation must still come back precisely.
  for (double offset : {0.0, 1e-12, 1e-9, 1e-7, 1e-6, 1e-5, 1e-3}) {
    for (double yaw : {kPi / 2 - offset, -kPi / 2 + offset}) {
      const glm::dvec3 a(0.3, yaw, -0.2);
      SCOPED_TRACE(testing::Message() << "yaw " << yaw);
      const glm::dquat q = quaternionFromEulerAngles(a);
      const glm::dquat back = quaternionFromEulerAngles(eulerAnglesFromQuaternion(q));
      // Near the lock, x and z nearly trade places, so the test compares matrices rather than
      // angles, within 2e-8 per entry.
      const glm::dmat3 difference = glm::mat3_cast(back) - glm::mat3_cast(q);
      for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
          EXPECT_NEAR(difference[c][r], 0.0, 2e-8);
        }
      }
    }
  }
}

TEST(EulerAnglesTest, YawOfPlusMinusNinetyDegreesTurnsMinusZOntoTheSideAxes) {
  // Looking along −Z, a yaw of +90° turns the view to −X and −90° to +X.
  const glm::dvec3 left =
      glm::mat3_cast(quaternionFromEulerAngles({0, kPi / 2, 0})) * glm::dvec3(0, 0, -1);
  const glm::dvec3 right =
      glm::mat3_cast(quaternionFromEulerAngles({0, -kPi / 2, 0})) * glm::dvec3(0, 0, -1);
  EXPECT_NEAR(left.x, -1.0, 1e-15);
  EXPECT_NEAR(right.x, 1.0, 1e-15);
}

TEST(EulerAnglesTest, UnnormalisedAndZeroQuaternionsDecompose) {
  const glm::dquat q = quaternionFromEulerAngles({0.2, 0.3, 0.4});
  // Scaling a quaternion by 3 leaves the decomposed angles unchanged.
  const glm::dvec3 scaled = eulerAnglesFromQuaternion(q * 3.0);
  EXPECT_NEAR(scaled.x, 0.2, 1e-12);
  EXPECT_NEAR(scaled.y, 0.3, 1e-12);
  EXPECT_NEAR(scaled.z, 0.4, 1e-12);
  // The zero quaternion gives zero angles.
  EXPECT_EQ(eulerAnglesFromQuaternion(glm::dquat(0, 0, 0, 0)), glm::dvec3(0.0));
}

}  // namespace
}  // namespace orvanel::sg
