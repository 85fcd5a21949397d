#include "platform/gpu/shader_programs.h"

#include <string>

namespace orvanel::gpu::detail {

ShaderProgram& ShaderPrograms::program(const ShaderVariant& variant) {
  std::unique_ptr<ShaderProgram>& program = programs_[variant];
  if (!program) {
    const std::string vertex = vertexShaderSource(variant);
    const std::string fragment = fragmentShaderSource(variant);
    program = std::make_unique<ShaderProgram>(vertex.c_str(), fragment.c_str());
  }
  return *program;
}

}  // namespace orvanel::gpu::detail
