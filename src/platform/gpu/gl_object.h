/*
 * Ties each kind of OpenGL object (buffers, vertex arrays, textures, samplers, framebuffers,
 * renderbuffers, programs) to a C++ lifetime: a traits struct says how one name is made and
 * deleted, and GlObject calls it on construction and destruction. Name 0 marks an empty wrapper,
 * such as one moved from, so a moved name is deleted by its new owner alone. Making or destroying
 * a wrapper issues GL calls, so a context must be current then.
 */
#pragma once

#include <utility>

#include "platform/gpu/gl_headers.h"

namespace orvanel::gpu::detail {

/// Owns one OpenGL object name and deletes it when destroyed. Move-only; the name never leaves
/// the GPU library. `Traits` provides `static GLuint create()` and `static void destroy(GLuint)`.
template <typename Traits>
class GlObject {
 public:
  // Generates a fresh name through the traits, so the context must be current here.
  GlObject() : id_(Traits::create()) {}
  // Takes over an existing name; 0 gives an empty wrapper whose destructor deletes nothing.
  explicit GlObject(GLuint adopted) : id_(adopted) {}
  ~GlObject() { reset(); }

  GlObject(const GlObject&) = delete;
  GlObject& operator=(const GlObject&) = delete;
  GlObject(GlObject&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  // Without the check, a self-move would delete the held name and leave the wrapper empty.
  GlObject& operator=(GlObject&& other) noexcept {
    if (this != &other) {
      reset();
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }

  GLuint id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }

 private:
  // Zero means no name, so empty and moved-from wrappers call no delete.
  void reset() {
    if (id_ != 0) {
      Traits::destroy(id_);
      id_ = 0;
    }
  }

  GLuint id_;
};

struct BufferTraits {
  static GLuint create() {
    GLuint id = 0;
    glGenBuffers(1, &id);
    return id;
  }
  static void destroy(GLuint id) { glDeleteBuffers(1, &id); }
};

struct VertexArrayTraits {
  static GLuint create() {
    GLuint id = 0;
    glGenVertexArrays(1, &id);
    return id;
  }
  static void destroy(GLuint id) { glDeleteVertexArrays(1, &id); }
};

struct TextureTraits {
  static GLuint create() {
    GLuint id = 0;
    glGenTextures(1, &id);
    return id;
  }
  static void destroy(GLuint id) { glDeleteTextures(1, &id); }
};

struct SamplerTraits {
  static GLuint create() {
    GLuint id = 0;
    glGenSamplers(1, &id);
    return id;
  }
  static void destroy(GLuint id) { glDeleteSamplers(1, &id); }
};

struct FramebufferTraits {
  static GLuint create() {
    GLuint id = 0;
    glGenFramebuffers(1, &id);
    return id;
  }
  static void destroy(GLuint id) { glDeleteFramebuffers(1, &id); }
};

struct RenderbufferTraits {
  static GLuint create() {
    GLuint id = 0;
    glGenRenderbuffers(1, &id);
    return id;
  }
  static void destroy(GLuint id) { glDeleteRenderbuffers(1, &id); }
};

struct ProgramTraits {
  // glCreateProgram returns the name instead of filling an array.
  static GLuint create() { return glCreateProgram(); }
  static void destroy(GLuint id) { glDeleteProgram(id); }
};

using GlBuffer = GlObject<BufferTraits>;
using GlVertexArray = GlObject<VertexArrayTraits>;
using GlTexture = GlObject<TextureTraits>;
using GlSampler = GlObject<SamplerTraits>;
using GlFramebuffer = GlObject<FramebufferTraits>;
using GlRenderbuffer = GlObject<RenderbufferTraits>;
using GlProgram = GlObject<ProgramTraits>;

}  // namespace orvanel::gpu::detail
