#include <cmath>
#include <cstring>
#include <numbers>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/euler_angles.h"
#include "platform/scene/node.h"

namespace orvanel::sg {
namespace {

constexpr double kPi = std::numbers::pi;

void expectNear(const glm::dvec3& actual, const glm::dvec3& expected, double tolerance = 1e-12) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

glm::dvec3 localAxis(const Node& node, int axis) {
  return glm::normalize(glm::dvec3(node.worldTransform()[axis]));
}

TEST(NodeTransformTest, AMatrixSetDirectlyReadsBackBitForBit) {
  glm::dmat4 m(1.0);
  m[0] = {0.1, 0.2, 0.3, 0.0};
  m[1] = {-0.7, 0.11, 1.0 / 3.0, 0.0};
  m[2] = {0.3, -0.9, 0.2, 0.0};  // sheared: no exact rotation-scale form
  m[3] = {1.0 / 7.0, 2.5, -3.25, 1.0};
  auto node = Node::make();
  node->setTransform(m);
  EXPECT_EQ(std::memcmp(&node->transform(), &m, sizeof m), 0);

  glm::mat4 f(1.0f);
  f[1][0] = 0.1f;
  f[3] = {1e-7f, 3.0f, -0.3f, 1.0f};
  node->setFloatTransform(f);
  const glm::mat4 back = node->floatTransform();
  EXPECT_EQ(std::memcmp(&back, &f, sizeof f), 0);
}

TEST(NodeTransformTest, SinglePrecisionViewsRoundTheDoubleValues) {
  auto node = Node::make();
  node->setPosition({0.1, 1.0 / 3.0, -2.0});
  node->setScale({2.0, 0.5, 1.0 / 3.0});
  node->setFloatOrientation(glm::quat(0.70710677f, 0.0f, 0.70710677f, 0.0f));
  EXPECT_EQ(node->floatPosition(), glm::vec3(0.1f, 1.0f / 3.0f, -2.0f));
  EXPECT_EQ(node->floatScale(), glm::vec3(2.0f, 0.5f, 1.0f / 3.0f));
  const glm::quat q = node->floatOrientation();
  EXPECT_NEAR(q.w, 0.70710677f, 1e-7f);
  EXPECT_NEAR(q.y, 0.70710677f, 1e-7f);
  // The position survives the orientation change.
  EXPECT_EQ(node->position(), glm::dvec3(0.1, 1.0 / 3.0, -2.0));
}

TEST(NodeTransformTest, ViewsComposeTranslationRotationScale) {
  auto node = Node::make();
  node->setPosition({1, 2, 3});
  node->setEulerAngles({0.0, kPi / 2, 0.0});
  node->setScale({2, 2, 2});
  const glm::dmat4 expected = glm::translate(glm::dmat4(1.0), glm::dvec3(1, 2, 3)) *
                              glm::rotate(glm::dmat4(1.0), kPi / 2, glm::dvec3(0, 1, 0)) *
                              glm::scale(glm::dmat4(1.0), glm::dvec3(2.0));
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      EXPECT_NEAR(node->transform()[c][r], expected[c][r], 1e-12);
    }
  }
  expectNear(node->eulerAngles(), {0.0, kPi / 2, 0.0}, 1e-7);

  // Setting a matrix updates the views.
  auto other = Node::make();
  other->setTransform(node->transform());
  expectNear(other->position(), {1, 2, 3});
  expectNear(other->scale(), {2, 2, 2});
  EXPECT_NEAR(std::abs(glm::dot(other->orientation(), node->orientation())), 1.0, 1e-12);
  // and a view set afterwards keeps the other parts.
  other->setPosition({0, 0, 0});
  expectNear(other->scale(), {2, 2, 2});
  expectNear(glm::dvec3(other->transform()[0]), glm::dvec3(node->transform()[0]));
}

TEST(NodeTransformTest, MirroredMatrixPutsTheMirrorOnX) {
  auto node = Node::make();
  node->setTransform(glm::scale(glm::dmat4(1.0), glm::dvec3(1, -1, 1)));
  expectNear(node->scale(), {-1, 1, 1});
  // A mirror on y is a mirror on x and a half turn about z.
  expectNear(glm::mat3_cast(node->orientation()) * glm::dvec3(1, 0, 0), {-1, 0, 0});
}

TEST(NodeTransformTest, WorldTransformFollowsReparentingAndParentChanges) {
  auto a = Node::make("a");
  auto b = Node::make("b");
  auto child = Node::make("child");
  a->setPosition({10, 0, 0});
  b->setPosition({0, 5, 0});
  b->setEulerAngles({0, kPi / 2, 0});
  child->setPosition({1, 0, 0});

  a->addChild(child);
  expectNear(child->worldPosition(), {11, 0, 0});
  b->addChild(child);
  EXPECT_EQ(child->parent(), b.get());
  EXPECT_TRUE(a->children().empty());
  // +X turned a quarter about Y becomes −Z.
  expectNear(child->worldPosition(), {0, 5, -1});
  b->setPosition({0, 6, 0});
  expectNear(child->worldPosition(), {0, 6, -1});
  child->removeFromParent();
  expectNear(child->worldPosition(), {1, 0, 0});
}

TEST(NodeTransformTest, ConvertPositionAndTransformBetweenNodesAndWorld) {
  auto root = Node::make();
  auto a = Node::make();
  auto b = Node::make();
  root->addChild(a);
  root->addChild(b);
  a->setPosition({1, 0, 0});
  a->setScale({2, 2, 2});
  b->setPosition({0, 0, 5});
  b->setEulerAngles({0, 0, kPi / 2});

  expectNear(a->convertPositionTo({1, 1, 1}, nullptr), {3, 2, 2});
  expectNear(a->convertPositionFrom({3, 2, 2}, nullptr), {1, 1, 1});
  // World (3, 2, 2) seen from b: subtract (0, 0, 5), undo a quarter turn about Z.
  expectNear(a->convertPositionTo({1, 1, 1}, b.get()), {2, -3, -3});
  expectNear(b->convertPositionFrom({1, 1, 1}, a.get()), {2, -3, -3});

  const glm::dmat4 inB = a->convertTransformTo(glm::dmat4(1.0), b.get());
  expectNear(glm::dvec3(inB[3]), b->convertPositionFrom({0, 0, 0}, a.get()));
  const glm::dmat4 roundTrip = a->convertTransformFrom(inB, b.get());
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      EXPECT_NEAR(roundTrip[c][r], c == r ? 1.0 : 0.0, 1e-12);
    }
  }
}

struct LookAtCase {
  const char* name;
  glm::dvec3 position;
  glm::dvec3 up;
  glm::dvec3 right;   // expected local +X in world space
  glm::dvec3 upAxis;  // expected local +Y in world space
};

TEST(NodeTransformTest, LookAtTurnsMinusZToTheTarget) {
  const double d = 1.8793370;
  const LookAtCase cases[] = {
      {"front", {0, 0, d}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}},
      {"right", {d, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 1, 0}},
      {"top", {0, d, 0}, {0, 0, -1}, {1, 0, 0}, {0, 0, -1}},
      {"bottom", {0, -d, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}},
      // Up parallel to the line of sight: the least aligned world axis (X) serves.
      {"top with +Y up", {0, 5, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
  };
  for (const LookAtCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto node = Node::make();
    node->setPosition(c.position);
    node->lookAt({0, 0, 0}, c.up);
    expectNear(localAxis(*node, 0), c.right);
    expectNear(localAxis(*node, 1), c.upAxis);
    expectNear(-localAxis(*node, 2), -glm::normalize(c.position));
    expectNear(node->position(), c.position);
  }
}

TEST(NodeTransformTest, LookAtFromARaisedFrontIsAPitchOnly) {
  auto node = Node::make();
  node->setPosition({0, 0.35, 1.8793370});
  node->lookAt({0, 0, 0});
  const glm::dvec3 angles = node->eulerAngles();
  EXPECT_NEAR(angles.x, -std::atan(0.35 / 1.8793370), 1e-12);
  EXPECT_NEAR(angles.x, -0.1841265, 1e-6);
  EXPECT_NEAR(angles.y, 0.0, 1e-12);
  EXPECT_NEAR(angles.z, 0.0, 1e-12);
}

TEST(NodeTransformTest, LookAtUnderATurnedScaledParentAimsInWorldSpace) {
  auto parent = Node::make();
  parent->setEulerAngles({0.3, 1.1, -0.4});
  parent->setScale({2, 3, 0.5});
  parent->setPosition({1, 2, 3});
  auto node = Node::make();
  parent->addChild(node);
  node->setPosition({0.5, 0.5, 0.5});
  const glm::dvec3 target(-4, 1, 2);
  node->lookAt(target);
  const glm::dvec3 forward =
      -glm::normalize(glm::dvec3(glm::dmat3(node->worldTransform()) * glm::dvec3(0, 0, 1)));
  expectNear(forward, glm::normalize(target - node->worldPosition()), 1e-9);
}

TEST(NodeTransformTest, LookAtAtTheTargetOrWithNonFiniteInputChangesNothing) {
  auto node = Node::make();
  node->setEulerAngles({0.1, 0.2, 0.3});
  const glm::dquat before = node->orientation();
  node->lookAt({0, 0, 0});
  node->lookAt({NAN, 0, 1});
  EXPECT_EQ(node->orientation(), before);
}

}  // namespace
}  // namespace orvanel::sg
