#pragma once

#include <cstdint>
#include <memory>

#include "platform/scene/geometry.h"
#include "platform/scene/morpher.h"

namespace orvanel::sg {

/// `base` with the morph targets of `morpher` added at its weights, as glTF blends them: each
/// position is moved by the weighted sum of the targets' position offsets, each normal and
/// tangent direction by that of their normal and tangent offsets and then kept at unit length (a
/// tangent keeps its fourth, handedness component). A target source whose vector count differs
/// from `base`'s, and a weight of 0, add nothing. The result shares the elements, the sources no
/// target moves, the name and the materials of `base`; with nothing to add, `base` itself is
/// returned.
std::shared_ptr<Geometry> morphedGeometry(const std::shared_ptr<Geometry>& base,
                                          const Morpher& morpher);

/// The 32-bit floats `morphedGeometry` reads from the weighted targets and writes into new
/// sources: what a caller charges before asking for it (0 when `base` is returned as it is).
std::uint64_t morphedGeometryFloats(const Geometry& base, const Morpher& morpher);

}  // namespace orvanel::sg
