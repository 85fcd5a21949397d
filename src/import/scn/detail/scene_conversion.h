#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "import/scn/detail/scene_records.h"
#include "platform/scene/material_property.h"
#include "platform/scene/scene.h"

namespace orvanel::import::scn::detail {

/// What the conversion asks of its caller: a texture's image by the path the archive writes
/// (the caller records a notice and returns a reference without image when it cannot be used),
/// and the content of a reference node: the nodes to add as its children (the referenced scene's
/// top nodes; none when the reference is skipped).
struct ConversionServices {
  std::function<sg::MaterialImage(const std::string& path)> texture;
  std::function<std::vector<std::shared_ptr<sg::Node>>(const std::string& reference,
                                                       const std::optional<std::string>& nodeName)>
      reference;
};

/// Builds the scene graph of decoded records: the root node's tree with names, transforms and
/// state; geometries (primitive shapes through the scene graph's parametric shapes, meshes from
/// their sources and elements), shared between nodes as in the archive; materials, lights,
/// cameras, skinners, morphers and animation lengths. A node's opacity multiplies the
/// transparency of the materials of the geometries below it (those materials are copied).
/// Reference nodes receive what `services.reference` returns as children. Throws ArchiveProblem
/// when geometry data is inconsistent.
std::shared_ptr<sg::Scene> convertScene(const SceneRecords& records,
                                        const ConversionServices& services);

}  // namespace orvanel::import::scn::detail
