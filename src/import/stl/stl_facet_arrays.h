#pragma once

#include <cstddef>
#include <vector>

#include "import/common/mesh_node_assembly.h"

namespace orvanel::import::stl {

/// The vertex arrays of one STL solid, filled facet by facet; each facet keeps three corners of
/// its own (no vertex join).
///
/// Normals are stored only when some facet needs one that its corners do not give. A facet whose
/// file normal is zero, or points the way its corners turn (to within 0.08 degrees, below a step
/// of the picture's shading), is drawn with the normal of its face, which
/// the renderer works out from the corners as it draws: a file written by a CAD tool then takes
/// half the vertex memory and half the vertex work. Once a facet's file normal points elsewhere,
/// every facet of the solid gets a stored normal: its file's own, or its face's where
/// the file's is zero. Until then one file normal per facet is kept aside (a third of what the
/// corners' normals would take) for that case, and given up when the arrays are taken.
class StlFacetArrays {
 public:
  /// Room for `facets` facets, allocated once (the corners' normals only once they are needed).
  void reserve(std::size_t facets);

  /// Appends a facet from its file normal (three floats) and its corners (nine floats).
  void append(const float* normal, const float* corners);

  std::size_t facetCount() const { return arrays_.positions.size() / 9; }

  /// The arrays, drawn as consecutive triangles; this is left empty.
  detail::MeshArrays take();

 private:
  void storeNormals();

  detail::MeshArrays arrays_;
  std::vector<float> fileNormals_;
  bool storesNormals_ = false;
};

}  // namespace orvanel::import::stl
