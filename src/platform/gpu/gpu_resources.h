#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "platform/gpu/gl_object.h"
#include "platform/image/texture_image.h"
#include "platform/scene/geometry.h"
#include "platform/scene/material_property.h"

namespace orvanel::gpu::detail {

/// A buffer holding one array, which starts `offset` bytes into it.
struct GpuBuffer {
  GlBuffer buffer;
  std::size_t offset = 0;
};

/// One geometry element in a GPU index buffer, ready for its draw calls. A sequential element
/// has no index buffer: its vertices are drawn in order.
struct GpuElement {
  GpuBuffer indices;
  bool sequential = false;
  GLenum mode = GL_TRIANGLES;
  GLsizei count = 0;
  bool triangles = true;
};

/// The GPU copies of everything a frame draws, made on first use: each geometry source, element
/// and image is uploaded once, however many geometries, nodes or materials share it, and
/// geometries that read the same sources share one vertex array. Uploads
/// outlive the frame: the next frame that draws the same sources, elements or images (the views
/// of a contact sheet, the poses of a series) uses them again, and what a frame did not use is
/// released when it ends. Each upload holds a reference to what it copies, so that an address is
/// never taken for another object's. Vertex arrays belong to one frame.
///
/// An image's pixels are given up once its textures exist (uploadTextures), so that a model's
/// images are not held twice; such a texture cannot be made again and is kept for the lifetime of
/// these resources, whether a frame uses it or not.
///
/// Where the driver can read the program's own memory (GL_AMD_pinned_memory, which the software
/// rasteriser offers), vertex and index buffers are not copied at all: the buffer is made over the
/// pages that hold the source's data, which the upload keeps alive, so a large model's geometry
/// is held once instead of twice. Elsewhere the data is copied into the buffer.
class GpuResources {
 public:
  /// Needs the context current.
  explicit GpuResources(int maximumTextureSize);

  /// Starts a frame.
  void beginFrame();
  /// Ends a frame: releases the vertex arrays, and the uploads the frame did not use.
  void endFrame();

  /// Binds the vertex array of a geometry (positions, normals, first colour set, texture
  /// channels 0 … 3 and, when `withTangents`, its first tangents), creating it on first use in
  /// the frame of those sources.
  void bindGeometry(const sg::Geometry& geometry, bool withTangents = false);
  /// The element's index buffer (bound to the current vertex array), created on first use.
  const GpuElement& element(const std::shared_ptr<const sg::GeometryElement>& element);
  /// One texture a frame samples: an image, read as sRGB colour or as linear values.
  struct TextureUse {
    std::shared_ptr<image::TextureImage> image;
    bool srgb = false;
  };
  /// Makes the textures of `uses` that do not exist yet, one image at a time (an image sampled
  /// both ways gets both), and releases each image's pixels as soon as its textures exist. An
  /// image without pixels (left out, undecodable, released before this encoding was asked for),
  /// or larger than the device allows, gets none.
  void uploadTextures(std::span<const TextureUse> uses);
  /// The texture of an image in one encoding (colour images are decoded from sRGB when sampled,
  /// data images such as normals are not), made now when it does not exist yet (the pixels are
  /// kept then); null when the image has no pixels or is larger than the device allows.
  const GlTexture* texture(const std::shared_ptr<image::TextureImage>& image, bool srgb);
  /// A sampler with the wrap modes and filters of a property, made once per combination.
  const GlSampler& sampler(const sg::MaterialProperty& property);

  /// How many source buffers, element buffers and textures are held.
  std::size_t uploadCount() const { return sources_.size() + elements_.size() + textures_.size(); }

 private:
  // An upload, the object it copies and the last frame that used it.
  template <typename Source, typename GpuObject>
  struct Upload {
    std::shared_ptr<const Source> source;
    GpuObject gpu;
    std::uint64_t frame = 0;
  };

  const GpuBuffer& sourceBuffer(const std::shared_ptr<const sg::GeometrySource>& source);
  // Fills `buffer` (bound to `target` afterwards) with `bytes`, over the caller's pages when the
  // data outlives the buffer and the driver can read them in place, else as a copy.
  void fill(GpuBuffer& buffer, GLenum target, std::span<const std::byte> bytes, bool dataOutlives);

  int maximumTextureSize_;
  // Whether textures can be made with all their levels at once (glTexStorage2D).
  bool textureStorage_;
  // The page size when buffers may be made over the program's memory, else 0.
  std::size_t pinnedPageSize_ = 0;
  std::uint64_t frame_ = 0;
  std::unordered_map<const sg::GeometrySource*, Upload<sg::GeometrySource, GpuBuffer>> sources_;
  std::unordered_map<const sg::GeometryElement*, Upload<sg::GeometryElement, GpuElement>> elements_;
  std::map<std::pair<const image::TextureImage*, bool>, Upload<image::TextureImage, GlTexture>>
      textures_;
  // By the sources a vertex array reads: positions, normals, colours, texture channels, tangents.
  std::map<std::array<const sg::GeometrySource*, 8>, GlVertexArray> vertexArrays_;
  // By wrap modes (s, t) and filters (minification, magnification, mip).
  std::map<std::tuple<sg::WrapMode, sg::WrapMode, sg::FilterMode, sg::FilterMode, sg::FilterMode>,
           GlSampler>
      samplers_;
};

}  // namespace orvanel::gpu::detail
