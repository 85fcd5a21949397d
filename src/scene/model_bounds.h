#pragma once

#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "scene/model_render_bounds.h"

namespace orvanel::sg {
class Node;
}

namespace orvanel {

/// The united box of the geometry nodes under a list of start nodes, as centre and extent in
/// double precision.
struct ModelBounds {
  glm::dvec3 center{0.0};
  glm::dvec3 extent{1.0};
};

/// Unites the local boxes of every geometry node in the subtrees of the attached start nodes
/// (eight corners each, converted into `relativeTo`'s space, or the world when null). Hidden
/// nodes (a node or any ancestor hidden) count only when `includesHiddenNodes` is set. With
/// nothing counted the answer is centre (0, 0, 0) and extent (1, 1, 1).
ModelBounds measureModelBounds(const std::vector<std::shared_ptr<sg::Node>>& startNodes,
                               const sg::Node* relativeTo, bool includesHiddenNodes);

/// The render bounds of a measurement: centre and extent rounded to floats, then centre ∓ half
/// the extent in single precision; the box from −0.5 to 0.5 when any rounded value is not
/// finite.
ModelRenderBounds renderBounds(const ModelBounds& bounds);

}  // namespace orvanel
