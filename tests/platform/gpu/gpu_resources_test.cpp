#include "platform/gpu/gpu_resources.h"

#include <gtest/gtest.h>

#include "platform/gpu/egl_context.h"

namespace orvanel::gpu::detail {
namespace {

std::shared_ptr<sg::Geometry> triangle(float size) {
  auto positions =
      sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3, {0, 0, 0, size, 0, 0, 0, size, 0});
  auto element = sg::GeometryElement::make(sg::PrimitiveType::triangles, {0, 1, 2});
  return sg::Geometry::make({positions}, {element});
}

// Draws nothing: uploads what a frame drawing `geometry` would use and answers the name of its
// index buffer.
GLuint useInFrame(GpuResources& resources, const sg::Geometry& geometry) {
  resources.bindGeometry(geometry);
  return resources.element(geometry.elements().front()).indices.id();
}

TEST(GpuResourcesTest, UploadsServeLaterFramesThatShareThemAndGoWithTheFirstFrameThatDoesNot) {
  const EglContext context;
  GpuResources resources(1024);
  auto first = triangle(1);
  const std::weak_ptr<sg::GeometrySource> firstSource = first->sources().front();

  resources.beginFrame();
  const GLuint indices = useInFrame(resources, *first);
  resources.endFrame();
  EXPECT_EQ(resources.uploadCount(), 2u);

  // A copy shares the sources and elements: nothing is uploaded again.
  auto copy = first->copy();
  resources.beginFrame();
  EXPECT_EQ(useInFrame(resources, *copy), indices);
  resources.endFrame();
  EXPECT_EQ(resources.uploadCount(), 2u);

  // The uploads hold what they copied, so its address cannot pass to another object meanwhile.
  first.reset();
  copy.reset();
  EXPECT_FALSE(firstSource.expired());

  auto second = triangle(2);
  resources.beginFrame();
  useInFrame(resources, *second);
  resources.endFrame();
  EXPECT_EQ(resources.uploadCount(), 2u);
  EXPECT_TRUE(firstSource.expired());
}

}  // namespace
}  // namespace orvanel::gpu::detail
