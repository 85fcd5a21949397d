#include "platform/gpu/gpu_resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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
  return resources.element(geometry.elements().front()).indices.buffer.id();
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

TEST(GpuResourcesTest, GeometriesOverTheSameSourcesShareOneBufferEachAndOneVertexArray) {
  // Three primitives of one glTF accessor: two over the same positions, one with normals too.
  const EglContext context;
  GpuResources resources(1024);
  auto positions =
      sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3, {0, 0, 0, 1, 0, 0, 0, 1, 0});
  auto normals =
      sg::GeometrySource::make(sg::GeometrySemantic::normal, 3, {0, 0, 1, 0, 0, 1, 0, 0, 1});
  const auto geometry = [](std::vector<std::shared_ptr<sg::GeometrySource>> sources,
                           std::vector<std::uint32_t> indices) {
    return sg::Geometry::make(
        std::move(sources),
        {sg::GeometryElement::make(sg::PrimitiveType::triangles, std::move(indices))});
  };
  const auto first = geometry({positions}, {0, 1, 2});
  const auto second = geometry({positions}, {2, 1, 0});
  const auto lit = geometry({positions, normals}, {0, 1, 2});
  const auto vertexArrayOf = [&](const sg::Geometry& drawn) {
    useInFrame(resources, drawn);
    GLint bound = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    return bound;
  };

  resources.beginFrame();
  const GLint firstArray = vertexArrayOf(*first);
  EXPECT_EQ(vertexArrayOf(*second), firstArray);
  EXPECT_NE(vertexArrayOf(*lit), firstArray);
  // The second element is bound to the shared vertex array when it is drawn.
  const GLuint secondIndices = useInFrame(resources, *second);
  GLint boundIndices = 0;
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &boundIndices);
  EXPECT_EQ(static_cast<GLuint>(boundIndices), secondIndices);
  resources.endFrame();
  // Two sources and three elements.
  EXPECT_EQ(resources.uploadCount(), 5u);
}

// The bytes a buffer holds from `offset` on, as the draws read them.
template <typename T>
std::vector<T> bufferContents(GLenum target, GLuint buffer, std::size_t offset, std::size_t count) {
  std::vector<T> values(count);
  glBindBuffer(target, buffer);
  glGetBufferSubData(target, static_cast<GLintptr>(offset),
                     static_cast<GLsizeiptr>(count * sizeof(T)), values.data());
  return values;
}

TEST(GpuResourcesTest, BuffersHoldTheSourcesAndIndicesWhereverTheirDataLies) {
  const EglContext context;
  GpuResources resources(1024);
  // Large enough to span pages at an address that is not the start of one; polygons are
  // triangulated into indices of their own.
  std::vector<float> values(30001);
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = static_cast<float>(i) * 0.5f;
  }
  values.resize(30000);
  const std::vector<float> expectedValues = values;
  auto positions = sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3, std::move(values));
  std::vector<std::uint32_t> indices;
  for (std::uint32_t i = 0; i + 2 < 10000; i += 3) {
    indices.insert(indices.end(), {i + 2, i, i + 1});
  }
  auto triangles = sg::GeometryElement::make(sg::PrimitiveType::triangles, indices);
  auto quad = sg::GeometryElement::make(sg::PrimitiveType::polygon, {0, 1, 2, 3}, {4});
  auto geometry = sg::Geometry::make({positions}, {triangles, quad});

  resources.beginFrame();
  resources.bindGeometry(*geometry);
  GLint positionBuffer = 0;
  glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &positionBuffer);
  void* positionOffset = nullptr;
  glGetVertexAttribPointerv(0, GL_VERTEX_ATTRIB_ARRAY_POINTER, &positionOffset);
  EXPECT_EQ(bufferContents<float>(GL_ARRAY_BUFFER, static_cast<GLuint>(positionBuffer),
                                  reinterpret_cast<std::uintptr_t>(positionOffset),
                                  expectedValues.size()),
            expectedValues);
  const GpuElement& triangleBuffer = resources.element(triangles);
  EXPECT_EQ(triangleBuffer.count, static_cast<GLsizei>(indices.size()));
  EXPECT_EQ(
      bufferContents<std::uint32_t>(GL_ELEMENT_ARRAY_BUFFER, triangleBuffer.indices.buffer.id(),
                                    triangleBuffer.indices.offset, indices.size()),
      indices);
  const GpuElement& quadBuffer = resources.element(quad);
  EXPECT_EQ(bufferContents<std::uint32_t>(GL_ELEMENT_ARRAY_BUFFER, quadBuffer.indices.buffer.id(),
                                          quadBuffer.indices.offset, 6),
            (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
  resources.endFrame();
}

}  // namespace
}  // namespace orvanel::gpu::detail
