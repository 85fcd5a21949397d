#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "import/usd/schema/shader_input_reader.h"
#include "import/usd/stage/stage.h"
#include "platform/scene/color.h"
#include "platform/scene/geometry.h"

namespace orvanel::import::usd {

/// What a Mesh prim becomes: its geometry (no materials yet) and, per element, the number of
/// the face set it was made for (nothing for the faces no set holds).
struct ConvertedMesh {
  std::shared_ptr<sg::Geometry> geometry;
  std::vector<std::optional<std::size_t>> elementFaceSets;
  /// The display colour (with display opacity as alpha), when authored and neither varies;
  /// when either varies, the vertex colours carry both.
  std::optional<sg::Color> displayColor;
};

/// Converts a Mesh prim: points, faces (holes left out, left-handed faces reversed) split into
/// triangles (ear clipping for concave faces), normals (authored in any interpolation, else
/// smooth normals made from the faces), texture coordinates from the primvar `stPrimvar` (v
/// turned so that 0 is the top), and per-vertex display colours and opacities when
/// `useDisplayColors` is set and either varies. When the material reads primvars (`materialColors`
/// not null), the vertex colours come from those instead, in any interpolation, with their
/// fallbacks where the mesh has no such primvar. Primvars may be indexed. `faceSets` (GeomSubset
/// face lists) get an element each, in order; the faces no set holds get a last element. Nothing
/// when the mesh has no valid points and faces.
std::optional<ConvertedMesh> convertMesh(const StagePrim& mesh,
                                         const std::vector<std::vector<std::int64_t>>& faceSets,
                                         const std::string& stPrimvar, bool useDisplayColors,
                                         const VertexColorInputs* materialColors = nullptr);

}  // namespace orvanel::import::usd
