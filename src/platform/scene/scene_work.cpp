#include "platform/scene/scene_work.h"

#include "platform/scene/geometry.h"
#include "platform/scene/node.h"

namespace orvanel::sg {

std::uint64_t drawnTriangles(const GeometryElement& element) {
  const std::uint64_t primitives = element.primitiveCount();
  if (element.primitiveType() == PrimitiveType::polygon) {
    // A polygon of n corners is drawn as n − 2 triangles.
    return element.indexCount() - 2 * primitives;
  }
  return primitives;
}

SceneWork countSceneWork(const Node& root) {
  SceneWork work;
  const_cast<Node&>(root).enumerateHierarchy([&work](Node& node, bool&) {
    ++work.nodes;
    if (const auto& geometry = node.geometry()) {
      for (const auto& element : geometry->elements()) {
        ++work.elements;
        work.triangles += drawnTriangles(*element);
      }
    }
  });
  return work;
}

void checkSceneWork(const Node& root, const memory::WorkBudget& budget) {
  const SceneWork work = countSceneWork(root);
  budget.checkTotal(memory::WorkBudget::Measure::nodes, work.nodes);
  budget.checkTotal(memory::WorkBudget::Measure::elements, work.elements);
  budget.checkTotal(memory::WorkBudget::Measure::triangles, work.triangles);
}

}  // namespace orvanel::sg
