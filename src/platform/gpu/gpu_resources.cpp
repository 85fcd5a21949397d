#include "platform/gpu/gpu_resources.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <vector>

#include "platform/gpu/element_indices.h"
#include "platform/gpu/shader_sources.h"
#include "platform/memory/memory_headroom.h"

namespace orvanel::gpu::detail {
namespace {

GLint glWrap(sg::WrapMode mode) {
  switch (mode) {
    case sg::WrapMode::repeat:
      return GL_REPEAT;
    case sg::WrapMode::clampToBorder:
      return GL_CLAMP_TO_BORDER;
    case sg::WrapMode::mirror:
      return GL_MIRRORED_REPEAT;
    case sg::WrapMode::clamp:
      break;
  }
  return GL_CLAMP_TO_EDGE;
}

// The filter of texels from the nearest level or between levels (`mip`); `none` reads the
// full-size level alone, and the nearest texel where the filter itself is `none`.
GLint glMinificationFilter(sg::FilterMode filter, sg::FilterMode mip) {
  const bool linear = filter == sg::FilterMode::linear;
  switch (mip) {
    case sg::FilterMode::none:
      return linear ? GL_LINEAR : GL_NEAREST;
    case sg::FilterMode::nearest:
      return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    case sg::FilterMode::linear:
      break;
  }
  return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

void attach(GLuint location, const GpuBuffer& buffer, int components) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer.buffer.id());
  glEnableVertexAttribArray(location);
  glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, 0,
                        reinterpret_cast<const void*>(buffer.offset));
}

// Empties the driver's error queue (a bounded number of reads: a lost context may keep answering
// with one), so that the next check sees the next call's error.
void clearErrors() {
  for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

// Fails with std::bad_alloc when the driver ran out of memory on the call just made: nothing may
// be drawn from what it could not make.
void requireNoOutOfMemory() {
  if (glGetError() == GL_OUT_OF_MEMORY) {
    clearErrors();
    throw std::bad_alloc();
  }
}

// Drops the uploads that `frame` did not use.
template <typename Map>
void releaseUnused(Map& uploads, std::uint64_t frame) {
  std::erase_if(uploads, [frame](const auto& entry) { return entry.second.frame != frame; });
}

}  // namespace

GpuResources::GpuResources(int maximumTextureSize)
    : maximumTextureSize_(maximumTextureSize),
      textureStorage_(epoxy_gl_version() >= 42 ||
                      epoxy_has_gl_extension("GL_ARB_texture_storage")) {
  if (epoxy_has_gl_extension("GL_AMD_pinned_memory")) {
    const long pageSize = sysconf(_SC_PAGESIZE);
    pinnedPageSize_ = pageSize > 0 ? static_cast<std::size_t>(pageSize) : 0;
  }
}

void GpuResources::fill(GpuBuffer& buffer, GLenum target, std::span<const std::byte> bytes,
                        bool dataOutlives) {
  const auto copy = [&] {
    memory::requireForDriver(bytes.size());
    buffer.offset = 0;
    clearErrors();
    glBindBuffer(target, buffer.buffer.id());
    glBufferData(target, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), GL_STATIC_DRAW);
    requireNoOutOfMemory();
  };
  if (pinnedPageSize_ == 0 || !dataOutlives || bytes.empty()) {
    copy();
    return;
  }
  // The whole pages around the data: the driver reads only the data's own bytes.
  const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
  const std::uintptr_t first = begin / pinnedPageSize_ * pinnedPageSize_;
  const std::uintptr_t end =
      (begin + bytes.size() + pinnedPageSize_ - 1) / pinnedPageSize_ * pinnedPageSize_;
  buffer.offset = begin - first;
  clearErrors();
  glBindBuffer(GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD, buffer.buffer.id());
  glBufferData(GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD, static_cast<GLsizeiptr>(end - first),
               reinterpret_cast<const void*>(first), GL_STATIC_DRAW);
  const bool pinned = glGetError() == GL_NO_ERROR;
  glBindBuffer(GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD, 0);
  if (!pinned) {
    // The driver would not read these pages in place (some limit pinned memory): a copy does.
    copy();
    return;
  }
  glBindBuffer(target, buffer.buffer.id());
}

void GpuResources::beginFrame() {
  ++frame_;
  vertexArrays_.clear();
}

void GpuResources::endFrame() {
  vertexArrays_.clear();
  releaseUnused(sources_, frame_);
  releaseUnused(elements_, frame_);
  // A texture whose image gave up its pixels cannot be made again: it stays.
  std::erase_if(textures_, [this](const auto& entry) {
    return entry.second.frame != frame_ &&
           entry.second.source->state() != image::TextureImage::State::released;
  });
}

const GpuBuffer& GpuResources::sourceBuffer(
    const std::shared_ptr<const sg::GeometrySource>& source) {
  auto [entry, inserted] = sources_.try_emplace(source.get());
  Upload<sg::GeometrySource, GpuBuffer>& upload = entry->second;
  upload.frame = frame_;
  if (inserted) {
    upload.source = source;
    fill(upload.gpu, GL_ARRAY_BUFFER, std::as_bytes(source->data()), /*dataOutlives=*/true);
  }
  return upload.gpu;
}

void GpuResources::bindGeometry(const sg::Geometry& geometry, bool withTangents) {
  const auto positions = geometry.firstSource(sg::GeometrySemantic::vertex);
  const auto normals = geometry.firstSource(sg::GeometrySemantic::normal);
  const auto colors = geometry.firstSource(sg::GeometrySemantic::color);
  const auto tangents =
      withTangents ? geometry.firstSource(sg::GeometrySemantic::tangent) : nullptr;
  std::array<std::shared_ptr<sg::GeometrySource>, kTexcoordChannels> texcoords;
  std::array<const sg::GeometrySource*, 8> key{positions.get(), normals.get(), colors.get()};
  static_assert(4 + kTexcoordChannels == std::tuple_size_v<decltype(key)>);
  for (int channel = 0; channel < kTexcoordChannels; ++channel) {
    texcoords[channel] = geometry.texcoordSource(channel);
    key[3 + channel] = texcoords[channel].get();
  }
  key[3 + kTexcoordChannels] = tangents.get();
  auto [entry, inserted] = vertexArrays_.try_emplace(key);
  glBindVertexArray(entry->second.id());
  if (!inserted) {
    return;
  }
  // Attributes without a source read these constants instead.
  glVertexAttrib3f(kNormalAttribute, 0, 0, 1);
  glVertexAttrib4f(kColorAttribute, 1, 1, 1, 1);
  for (int channel = 0; channel < kTexcoordChannels; ++channel) {
    glVertexAttrib2f(kTexcoordAttribute + channel, 0, 0);
  }
  if (positions) {
    attach(kPositionAttribute, sourceBuffer(positions),
           std::min(positions->componentsPerVector(), 3));
  }
  if (normals) {
    attach(kNormalAttribute, sourceBuffer(normals), std::min(normals->componentsPerVector(), 3));
  }
  if (colors) {
    attach(kColorAttribute, sourceBuffer(colors), colors->componentsPerVector());
  }
  for (int channel = 0; channel < kTexcoordChannels; ++channel) {
    if (texcoords[channel]) {
      attach(kTexcoordAttribute + channel, sourceBuffer(texcoords[channel]),
             std::min(texcoords[channel]->componentsPerVector(), 2));
    }
  }
  if (tangents) {
    attach(kTangentAttribute, sourceBuffer(tangents), tangents->componentsPerVector());
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

const GpuElement& GpuResources::element(const std::shared_ptr<const sg::GeometryElement>& element) {
  auto [entry, inserted] = elements_.try_emplace(element.get());
  Upload<sg::GeometryElement, GpuElement>& upload = entry->second;
  upload.frame = frame_;
  GpuElement& gpu = upload.gpu;
  if (inserted) {
    upload.source = element;
    std::span<const std::uint32_t> indices = element->indices();
    std::vector<std::uint32_t> triangulated;
    switch (element->primitiveType()) {
      case sg::PrimitiveType::triangles:
        gpu.mode = GL_TRIANGLES;
        break;
      case sg::PrimitiveType::triangleStrip:
        gpu.mode = GL_TRIANGLE_STRIP;
        break;
      case sg::PrimitiveType::line:
        gpu.mode = GL_LINES;
        gpu.triangles = false;
        break;
      case sg::PrimitiveType::point:
        gpu.mode = GL_POINTS;
        gpu.triangles = false;
        break;
      case sg::PrimitiveType::polygon:
        gpu.mode = GL_TRIANGLES;
        triangulated = triangulatePolygons(indices, element->polygonVertexCounts());
        indices = triangulated;
        break;
    }
    if (element->isSequential()) {
      gpu.sequential = true;
      gpu.count = static_cast<GLsizei>(element->indexCount());
      return gpu;
    }
    gpu.count = static_cast<GLsizei>(indices.size());
    // The element's own indices outlive the buffer (the upload holds the element); polygons'
    // triangles are made here and copied.
    fill(gpu.indices, GL_ELEMENT_ARRAY_BUFFER, std::as_bytes(indices), triangulated.empty());
  } else if (!gpu.sequential) {
    // The binding is part of the vertex array, which is new in each frame.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices.buffer.id());
  }
  return gpu;
}

const GlTexture* GpuResources::texture(const std::shared_ptr<image::TextureImage>& image,
                                       bool srgb) {
  if (!image) {
    return nullptr;
  }
  const auto found = textures_.find(std::pair{image.get(), srgb});
  if (found != textures_.end()) {
    found->second.frame = frame_;
    glBindTexture(GL_TEXTURE_2D, found->second.gpu.id());
    return &found->second.gpu;
  }
  const image::RgbaImage* pixels = image->pixels();
  if (pixels == nullptr || pixels->empty() || pixels->width > maximumTextureSize_ ||
      pixels->height > maximumTextureSize_ ||
      pixels->pixels.size() < static_cast<std::size_t>(pixels->width) * pixels->height * 4) {
    return nullptr;
  }
  Upload<image::TextureImage, GlTexture>& upload = textures_[std::pair{image.get(), srgb}];
  upload.frame = frame_;
  upload.source = image;
  glBindTexture(GL_TEXTURE_2D, upload.gpu.id());
  try {
    // The driver's copy and its smaller levels, a third more.
    memory::requireForDriver(pixels->pixels.size() / 3 * 4);
    clearErrors();
    // Rows go up top row first, so texture coordinate v = 0 is the image's top edge.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLenum format = srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8;
    if (textureStorage_) {
      // Every level at once: a texture made with its first level alone is made again, with its
      // first level copied, when its smaller levels are generated (the driver holding both).
      int levels = 1;
      while ((std::max(pixels->width, pixels->height) >> levels) > 0) {
        ++levels;
      }
      glTexStorage2D(GL_TEXTURE_2D, levels, format, pixels->width, pixels->height);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pixels->width, pixels->height, GL_RGBA,
                      GL_UNSIGNED_BYTE, pixels->pixels.data());
    } else {
      glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), pixels->width, pixels->height, 0,
                   GL_RGBA, GL_UNSIGNED_BYTE, pixels->pixels.data());
    }
    glGenerateMipmap(GL_TEXTURE_2D);
    requireNoOutOfMemory();
  } catch (...) {
    textures_.erase(std::pair{image.get(), srgb});
    throw;
  }
  return &upload.gpu;
}

void GpuResources::uploadTextures(std::span<const TextureUse> uses) {
  // Both encodings of an image are made before its pixels go.
  std::map<image::TextureImage*, std::pair<const TextureUse*, std::array<bool, 2>>> byImage;
  std::vector<image::TextureImage*> order;
  for (const TextureUse& use : uses) {
    if (!use.image) {
      continue;
    }
    auto [entry, inserted] = byImage.try_emplace(use.image.get(), &use, std::array{false, false});
    entry->second.second[use.srgb ? 1 : 0] = true;
    if (inserted) {
      order.push_back(use.image.get());
    }
  }
  // Largest first: while an image is uploaded its pixels and its texture are both held, and the
  // textures made before it stay, so the largest are best made while the fewest textures exist.
  std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
    return a->size().rgbaBytes() > b->size().rgbaBytes();
  });
  for (image::TextureImage* key : order) {
    const auto& [use, encodings] = byImage.at(key);
    for (const bool srgb : {false, true}) {
      if (encodings[srgb ? 1 : 0]) {
        texture(use->image, srgb);
      }
    }
    key->releasePixels();
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

const GlSampler& GpuResources::sampler(const sg::MaterialProperty& property) {
  auto [entry, inserted] =
      samplers_.try_emplace(std::tuple{property.wrapS, property.wrapT, property.minificationFilter,
                                       property.magnificationFilter, property.mipFilter});
  if (inserted) {
    const GLuint id = entry->second.id();
    glSamplerParameteri(id, GL_TEXTURE_WRAP_S, glWrap(property.wrapS));
    glSamplerParameteri(id, GL_TEXTURE_WRAP_T, glWrap(property.wrapT));
    glSamplerParameteri(id, GL_TEXTURE_MIN_FILTER,
                        glMinificationFilter(property.minificationFilter, property.mipFilter));
    glSamplerParameteri(
        id, GL_TEXTURE_MAG_FILTER,
        property.magnificationFilter == sg::FilterMode::linear ? GL_LINEAR : GL_NEAREST);
  }
  return entry->second;
}

}  // namespace orvanel::gpu::detail
