#pragma once

#include "import/usd/layer/layer.h"
#include "platform/memory/work_budget.h"

#include <cstddef>
#include <string_view>

namespace orvanel::import::usd {

/// The largest MaterialX document read, in bytes.
inline constexpr std::size_t kMaximumMaterialxBytes = 16u << 20;

/// True when `bytes` start like an XML document (a byte-order mark, white space, then '<').
bool looksLikeXml(std::string_view bytes);

/// The string attribute a Material prim written from a MaterialX document carries, in place of
/// its network, when that network was left out: the reason, as a clause ("its MaterialX network
/// of 1002 nodes would bring the model past ...").
inline constexpr std::string_view kMaterialxNetworkLeftOut = "orvanel:networkLeftOut";

/// Reads a MaterialX document into a layer laid out as USD reads MaterialX: each material becomes
/// a Material at /MaterialX/Materials/<name> whose outputs:mtlx:surface (displacement, volume)
/// connects to a Shader prim named after its node definition (ND_<category>_<type>), with the
/// nodes outside graphs it reads copied below it and the node graphs it reads below it as
/// NodeGraph prims referencing the graph's one copy at /MaterialX/NodeGraphs/<name>. Materials are
/// version 1.38 material nodes (<surfacematerial>) or version 1.37 <material> elements, whose
/// <shaderref> names the shader's node (or node definition) and binds its inputs (<bindinput>,
/// <bindparam>: values, graph outputs, outputs of the document). Every node is a Shader prim whose
/// info:id is its node definition; values
/// (<input>, and <parameter> of older documents) become typed inputs, node and graph references
/// become connections, and file names take the `fileprefix` and `colorspace` in scope (the
/// colour space as the input's colorSpace). Elements the layout has no place for (node
/// definitions, looks, includes) are left out. `identifier` names the layer and appears in
/// errors.
///
/// What each material composes to is what a document can multiply (many materials reading one
/// large graph), so with a `budget` each material's prims, those of the graphs it references
/// included, are charged to its nodes; a material
/// whose network would pass the limit is written without it, carrying the reason in
/// kMaterialxNetworkLeftOut. Throws `detail::MaterialxReadError` when the bytes are larger than
/// kMaximumMaterialxBytes, are not well-formed XML, have no <materialx> root, or hold too many or
/// too deeply nested elements.
Layer readMaterialxLayer(std::string_view bytes, std::string_view identifier,
                         memory::WorkBudget* budget = nullptr);

}  // namespace orvanel::import::usd
