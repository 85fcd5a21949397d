#pragma once

#include "import/fbx/scene.h"

namespace orvanel::import::fbx {

/// The scene as animation stack `stackIndex` poses it at `time` seconds: animated node
/// properties applied layer by layer, transforms recomputed and skinning evaluated. The time is
/// used as given (outside the stack's span the curves hold their end values). Returns nullopt
/// when the stack does not exist.
std::optional<Scene> evaluateScene(const Scene& scene, std::size_t stackIndex, double time);

}  // namespace orvanel::import::fbx
