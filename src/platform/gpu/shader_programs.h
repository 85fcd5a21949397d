#pragma once

#include <map>
#include <memory>

#include "platform/gpu/shader_program.h"
#include "platform/gpu/shader_sources.h"

namespace orvanel::gpu::detail {

/// The shader program of each variant, compiled when a draw first needs it and kept for the
/// context's lifetime (a compiled program is used again by every later frame).
class ShaderPrograms {
 public:
  /// Needs the context current. Throws GpuError (renderFailed) when the program does not build.
  ShaderProgram& program(const ShaderVariant& variant);

 private:
  std::map<ShaderVariant, std::unique_ptr<ShaderProgram>> programs_;
};

}  // namespace orvanel::gpu::detail
