/*
 * Checks CameraOrientationSolver::orientation, which turns a camera position, a target, a
 * preferred up direction and a positive epsilon into a rotation, or into nothing when the input
 * cannot give one. expectAxes compares the rotated local x, y and z with the expected right, up
 * and back. Back points from the target to the camera, so the camera looks along its local −z.
 */
#include "scene/camera_orientation_solver.h"

#include <gtest/gtest.h>

#include <limits>

#include <glm/gtc/quaternion.hpp>

namespace orvanel {
namespace {

constexpr float kEpsilon = 1e-6f;

void expectAxes(const glm::quat& q, glm::vec3 right, glm::vec3 up, glm::vec3 back) {
  glm::vec3 r = q * glm::vec3(1, 0, 0);
  glm::vec3 u = q * glm::vec3(0, 1, 0);
  glm::vec3 b = q * glm::vec3(0, 0, 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(r[i], right[i], 1e-6f);
    EXPECT_NEAR(u[i], up[i], 1e-6f);
    EXPECT_NEAR(b[i], back[i], 1e-6f);
  }
}

TEST(CameraOrientationSolverTest, LooksAlongMinusZWithPreferredUp) {
  // A camera on +z looking at the origin with up +y needs no rotation: every axis maps to itself.
  auto q = CameraOrientationSolver::orientation({0, 0, 5}, {0, 0, 0}, {0, 1, 0}, kEpsilon);
  ASSERT_TRUE(q);
  expectAxes(*q, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});

  auto right = CameraOrientationSolver::orientation({3, 0, 0}, {0, 0, 0}, {0, 1, 0}, kEpsilon);
  ASSERT_TRUE(right);
  // From +x the camera's back is +x and its right becomes −z, a quarter turn about y.
  expectAxes(*right, {0, 0, -1}, {0, 1, 0}, {1, 0, 0});
}

TEST(CameraOrientationSolverTest, FallsBackToLeastAlignedAxis) {
  // Preferred up parallel to the line of sight.
  auto q = CameraOrientationSolver::orientation({0, 5, 0}, {0, 0, 0}, {0, 1, 0}, kEpsilon);
  ASSERT_TRUE(q);
  // Looking straight down world y leaves the preferred up unusable; the expected up is world x and
  // the right is world z.
  expectAxes(*q, {0, 0, 1}, {1, 0, 0}, {0, 1, 0});
  // A zero preferred up takes the same road.
  auto zero = CameraOrientationSolver::orientation({0, 5, 0}, {0, 0, 0}, {0, 0, 0}, kEpsilon);
  ASSERT_TRUE(zero);
  // Exact equality, not closeness: both inputs must reach the same quaternion.
  EXPECT_EQ(*zero, *q);
}

TEST(CameraOrientationSolverTest, RefusesUnusableInput) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    glm::vec3 position, target, up;
    float epsilon;
  };
  // Epsilon must be finite and positive, and the distance from position to target must exceed it;
  // 1e-7 falls under 1e-6.
  const Case cases[] = {
      {{1, 2, 3}, {1, 2, 3}, {0, 1, 0}, kEpsilon},      // coinciding
      {{0, 0, 1e-7f}, {0, 0, 0}, {0, 1, 0}, kEpsilon},  // within epsilon
      {{nan, 0, 1}, {0, 0, 0}, {0, 1, 0}, kEpsilon},    // NaN position
      {{0, 0, 1}, {0, inf, 0}, {0, 1, 0}, kEpsilon},    // infinite target
      {{0, 0, 1}, {0, 0, 0}, {0, nan, 0}, kEpsilon},    // NaN up
      {{0, 0, 1}, {0, 0, 0}, {0, 1, 0}, 0.0f},          // zero epsilon
      {{0, 0, 1}, {0, 0, 0}, {0, 1, 0}, -1.0f},         // negative epsilon
      {{0, 0, 1}, {0, 0, 0}, {0, 1, 0}, nan},           // NaN epsilon
      {{0, 0, 1}, {0, 0, 0}, {0, 1, 0}, inf},           // infinite epsilon
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(CameraOrientationSolver::orientation(c.position, c.target, c.up, c.epsilon));
  }
  // The smallest positive epsilon is valid.
  EXPECT_TRUE(CameraOrientationSolver::orientation({0, 0, 1}, {0, 0, 0}, {0, 1, 0},
                                                   std::numeric_limits<float>::denorm_min()));
}

}  // namespace
}  // namespace orvanel
