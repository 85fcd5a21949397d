#pragma once

#include <memory>

#include "platform/image/named_color.h"
#include "types/surface_mode.h"

namespace orvanel::sg {
class Material;
}

namespace orvanel {

/// A new material of a surface mode's recipe: grey shaded (untextured), see-through grey
/// (transparent) or black constant wire lines (mesh). Not for `textured`, which restores the
/// loaded materials.
std::shared_ptr<sg::Material> makeSurfaceModeMaterial(SurfaceMode mode);

/// A new part diagnostic material: constant lighting, the role colour at alpha 0.72 as diffuse
/// and at alpha 0.18 as emission, double-sided.
std::shared_ptr<sg::Material> makeDiagnosticMaterial(image::NamedColor roleColor);

}  // namespace orvanel
