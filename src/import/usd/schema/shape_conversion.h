#pragma once

#include <memory>

#include "import/usd/stage/stage.h"
#include "platform/scene/geometry.h"

namespace orvanel::import::usd {

/// The geometry of an implicit shape prim (Cube, Sphere, Cylinder, Cone, Capsule, Plane) with
/// its size, radius, height and axis attributes (USD's defaults where unauthored); null for any
/// other prim type.
std::shared_ptr<sg::Geometry> convertShape(const StagePrim& prim);

}  // namespace orvanel::import::usd
