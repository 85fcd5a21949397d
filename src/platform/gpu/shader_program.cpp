#include "platform/gpu/shader_program.h"

#include <string>

#include <glm/gtc/type_ptr.hpp>

#include "platform/gpu/gpu_error.h"

namespace orvanel::gpu::detail {
namespace {

struct ShaderTraits {
  static GLuint create() { return 0; }
  static void destroy(GLuint id) { glDeleteShader(id); }
};
using GlShader = GlObject<ShaderTraits>;

GlShader compile(GLenum stage, const char* source) {
  GlShader shader(glCreateShader(stage));
  glShaderSource(shader.id(), 1, &source, nullptr);
  glCompileShader(shader.id());
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader.id(), GL_COMPILE_STATUS, &compiled);
  if (compiled != GL_TRUE) {
    char log[2048] = {};
    glGetShaderInfoLog(shader.id(), sizeof(log), nullptr, log);
    throw GpuError::renderFailed(std::string("a shader did not compile: ") + log);
  }
  return shader;
}

}  // namespace

ShaderProgram::ShaderProgram(const char* vertexSource, const char* fragmentSource) {
  if (!program_) {
    throw GpuError::renderFailed("no shader program could be created");
  }
  const GlShader vertex = compile(GL_VERTEX_SHADER, vertexSource);
  const GlShader fragment = compile(GL_FRAGMENT_SHADER, fragmentSource);
  glAttachShader(program_.id(), vertex.id());
  glAttachShader(program_.id(), fragment.id());
  glLinkProgram(program_.id());
  glDetachShader(program_.id(), vertex.id());
  glDetachShader(program_.id(), fragment.id());
  GLint linked = GL_FALSE;
  glGetProgramiv(program_.id(), GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    char log[2048] = {};
    glGetProgramInfoLog(program_.id(), sizeof(log), nullptr, log);
    throw GpuError::renderFailed(std::string("the shader program did not link: ") + log);
  }
}

GLint ShaderProgram::location(const char* name) {
  auto [entry, inserted] = locations_.try_emplace(name, -1);
  if (inserted) {
    entry->second = glGetUniformLocation(program_.id(), name);
  }
  return entry->second;
}

void ShaderProgram::set(const char* name, int value) {
  glUniform1i(location(name), value);
}
void ShaderProgram::set(const char* name, float value) {
  glUniform1f(location(name), value);
}
void ShaderProgram::set(const char* name, const glm::vec2& value) {
  glUniform2fv(location(name), 1, glm::value_ptr(value));
}
void ShaderProgram::set(const char* name, const glm::vec3& value) {
  glUniform3fv(location(name), 1, glm::value_ptr(value));
}
void ShaderProgram::set(const char* name, const glm::vec4& value) {
  glUniform4fv(location(name), 1, glm::value_ptr(value));
}
void ShaderProgram::set(const char* name, const glm::mat3& value) {
  glUniformMatrix3fv(location(name), 1, GL_FALSE, glm::value_ptr(value));
}
void ShaderProgram::set(const char* name, const glm::mat4& value) {
  glUniformMatrix4fv(location(name), 1, GL_FALSE, glm::value_ptr(value));
}

}  // namespace orvanel::gpu::detail
