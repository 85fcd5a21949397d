#pragma once

#include <cstdint>

#include "platform/memory/work_budget.h"

namespace orvanel::sg {

class GeometryElement;
class Node;

/// What a render of a scene draws: its nodes, and the geometry elements and triangles of every
/// node that holds a geometry, a geometry drawn by N nodes counted N times.
struct SceneWork {
  std::uint64_t nodes = 0;
  std::uint64_t elements = 0;
  std::uint64_t triangles = 0;
};

/// Counts the work of the tree under `root` (itself included), hidden nodes too.
SceneWork countSceneWork(const Node& root);

/// The triangles an element draws: polygons by their triangulation; lines and points count as
/// one each.
std::uint64_t drawnTriangles(const GeometryElement& element);

/// Checks the work of the tree under `root` against `budget`: nodes, elements and triangles,
/// each as a total beside what the reader charged. Throws memory::WorkBudgetError for the first
/// that passes its limit.
void checkSceneWork(const Node& root, const memory::WorkBudget& budget);

}  // namespace orvanel::sg
