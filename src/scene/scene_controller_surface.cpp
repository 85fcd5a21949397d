#include <algorithm>

#include "platform/scene/node.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_graph_queries.h"
#include "scene/main_thread_check.h"
#include "scene/scene_controller.h"
#include "scene/surface_mode_materials.h"

namespace orvanel {
namespace {

std::vector<std::shared_ptr<sg::Material>> freshMaterials(
    std::size_t currentCount, const std::function<std::shared_ptr<sg::Material>()>& make) {
  std::vector<std::shared_ptr<sg::Material>> materials;
  std::size_t count = std::max<std::size_t>(currentCount, 1);
  materials.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    materials.push_back(make());
  }
  return materials;
}

// The diagnostic colour of a part by its role in the model's rigid articulation.
image::NamedColor roleColor(const ModelNodePath& path,
                            const std::optional<RigidArticulationBinding>& binding) {
  if (!binding) {
    return image::NamedColor::systemRed;
  }
  if (path == binding->pivotPath) {
    return image::NamedColor::systemOrange;
  }
  auto anyPrefix = [&](const std::vector<ModelNodePath>& paths) {
    return std::any_of(paths.begin(), paths.end(),
                       [&](const ModelNodePath& candidate) { return candidate.isPrefix(path); });
  };
  if (anyPrefix(binding->movingPartPaths)) {
    return image::NamedColor::systemTeal;
  }
  if (anyPrefix(binding->fixedPartPaths)) {
    return image::NamedColor::systemIndigo;
  }
  return image::NamedColor::systemRed;
}

}  // namespace

void SceneController::applySurfaceMode(SurfaceMode mode) {
  scene_->rootNode()->enumerateChildNodes([&](sg::Node& node, bool&) {
    requireMainThread();
    const auto& geometry = node.geometry();
    if (!geometry) {
      return;
    }
    if (mode != SurfaceMode::textured) {
      geometry->setMaterials(freshMaterials(geometry->materials().size(),
                                            [mode] { return makeSurfaceModeMaterial(mode); }));
      return;
    }
    if (auto recorded = originalMaterials_.find(geometry.get());
        recorded != originalMaterials_.end()) {
      geometry->setMaterials(recorded->second.materials);
      return;
    }
    if (node.name()) {
      if (auto byName = fallbackOriginalMaterialsByNodeName_.find(*node.name());
          byName != fallbackOriginalMaterialsByNodeName_.end()) {
        geometry->setMaterials(byName->second);
      }
    }
  });
  applyPartDiagnosticColorsIfNeeded();
}

void SceneController::applyPartDiagnosticColorsIfNeeded() {
  if (isSelectionOverlaySuppressedForCapture_) {
    return;
  }
  for (auto& [id, entry] : modelEntries_) {
    const ScenePartRuntime& parts = entry.parts;
    if (!parts.presentation.showsDiagnosticColors) {
      continue;
    }
    for (const auto& node : geometryNodes({entry.rootNode})) {
      if (node == entry.rootNode) {
        continue;
      }
      const ModelNodePath* path = nullptr;
      for (const sg::Node* current = node.get();
           current != nullptr && current != entry.rootNode.get(); current = current->parent()) {
        if (auto found = parts.pathsByNode.find(current); found != parts.pathsByNode.end()) {
          path = &found->second;
          break;
        }
      }
      if (path == nullptr) {
        continue;
      }
      image::NamedColor color = roleColor(*path, entry.articulation.binding);
      const auto& geometry = node->geometry();
      geometry->setMaterials(freshMaterials(geometry->materials().size(),
                                            [color] { return makeDiagnosticMaterial(color); }));
    }
  }
}

}  // namespace orvanel
