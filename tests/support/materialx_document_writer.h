#pragma once

#include <string>

namespace orvanel::testing {

/// A MaterialX document of `materials` materials whose standard_surface (base 1) takes its base
/// colour from one shared node graph: a chain of `nodes` nodes (a red constant, then dot nodes)
/// ending in the graph's output "out". Read naively, every material copies the whole graph.
std::string amplifyingMaterialxDocument(int materials, int nodes);

}  // namespace orvanel::testing
