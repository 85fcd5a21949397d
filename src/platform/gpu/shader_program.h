#pragma once

#include <string>
#include <unordered_map>

#include <glm/glm.hpp>

#include "platform/gpu/gl_object.h"

namespace orvanel::gpu::detail {

/// A linked vertex and fragment shader program with cached uniform locations. Throws GpuError
/// (renderFailed) with the driver's log when a stage does not compile or the program does not
/// link.
class ShaderProgram {
 public:
  ShaderProgram(const char* vertexSource, const char* fragmentSource);

  void use() const { glUseProgram(program_.id()); }

  void set(const char* name, int value);
  void set(const char* name, float value);
  void set(const char* name, const glm::vec2& value);
  void set(const char* name, const glm::vec3& value);
  void set(const char* name, const glm::vec4& value);
  void set(const char* name, const glm::mat3& value);
  void set(const char* name, const glm::mat4& value);

 private:
  GLint location(const char* name);

  GlProgram program_;
  std::unordered_map<std::string, GLint> locations_;
};

}  // namespace orvanel::gpu::detail
