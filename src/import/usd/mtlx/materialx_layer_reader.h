#pragma once

#include "import/usd/layer/layer.h"

#include <cstddef>
#include <string_view>

namespace orvanel::loaders::usd {

/// The largest MaterialX document read, in bytes.
inline constexpr std::size_t kMaximumMaterialxBytes = 16u << 20;

/// True when `bytes` start like an XML document (a byte-order mark, white space, then '<').
bool looksLikeXml(std::string_view bytes);

/// Reads a MaterialX document into a layer laid out as USD reads MaterialX: each
/// <surfacematerial> becomes a Material at /MaterialX/Materials/<name> whose outputs:mtlx:surface
/// (displacement, volume) connects to a Shader prim named after its node definition
/// (ND_<category>_<type>), with the nodes and node graphs it reads copied below it; each
/// <nodegraph> also lies at /MaterialX/NodeGraphs/<name>. Every node is a Shader prim whose
/// info:id is its node definition; values become typed inputs, node and graph references become
/// connections, and file names take the `fileprefix` and `colorspace` in scope (the colour space
/// as the input's colorSpace). Elements the layout has no place for (node definitions, looks,
/// includes, materials of older versions) are left out. `identifier` names the layer and appears
/// in errors. Throws `MaterialxReadError` when the bytes are larger than
/// kMaximumMaterialxBytes, are not well-formed XML, have no <materialx> root, or hold too many or
/// too deeply nested elements.
Layer readMaterialxLayer(std::string_view bytes, std::string_view identifier);

}  // namespace orvanel::loaders::usd
