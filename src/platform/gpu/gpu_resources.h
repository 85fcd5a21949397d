#pragma once

#include <cstddef>
#include <map>
#include <unordered_map>
#include <utility>

#include "platform/gpu/gl_object.h"
#include "platform/image/rgba_image.h"
#include "platform/scene/geometry.h"
#include "platform/scene/material_property.h"

namespace orvanel::gpu::detail {

/// One geometry element in a GPU index buffer, ready for one draw call.
struct GpuElement {
  GlBuffer indices;
  GLenum mode = GL_TRIANGLES;
  GLsizei count = 0;
  bool triangles = true;
};

/// The GPU copies of everything one render draws, made on first use and kept until the render
/// ends: each geometry source, element and image is uploaded once, however many geometries,
/// nodes or materials share it.
class GpuResources {
 public:
  explicit GpuResources(int maximumTextureSize) : maximumTextureSize_(maximumTextureSize) {}

  /// Binds the vertex array of a geometry (positions, normals, first colour set and texture
  /// channels 0 … 3), creating it on first use.
  void bindGeometry(const sg::Geometry& geometry);
  /// The element's index buffer (bound to the current vertex array), created on first use.
  const GpuElement& element(const sg::GeometryElement& element);
  /// The texture of an image, or null when it is empty or larger than the device allows.
  /// Colour images are decoded from sRGB when sampled; data images (normals, roughness, ...)
  /// are not.
  const GlTexture* texture(const image::RgbaImage& image, bool srgb);
  /// A sampler with the wrap modes, made once per combination.
  const GlSampler& sampler(sg::WrapMode wrapS, sg::WrapMode wrapT);

 private:
  const GlBuffer& sourceBuffer(const sg::GeometrySource& source);

  int maximumTextureSize_;
  std::unordered_map<const sg::GeometrySource*, GlBuffer> sources_;
  std::unordered_map<const sg::GeometryElement*, GpuElement> elements_;
  std::unordered_map<const sg::Geometry*, GlVertexArray> vertexArrays_;
  std::map<std::pair<const image::RgbaImage*, bool>, GlTexture> textures_;
  std::map<std::pair<sg::WrapMode, sg::WrapMode>, GlSampler> samplers_;
};

}  // namespace orvanel::gpu::detail
