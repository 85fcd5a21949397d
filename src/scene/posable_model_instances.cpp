#include "scene/posable_model_instances.h"

#include "scene/scene_controller.h"

namespace orvanel {

std::vector<PosableModelInstance> posableModelInstances(const SceneController& controller) {
  std::vector<PosableModelInstance> instances;
  for (const auto& [id, entry] : controller.modelEntries()) {
    instances.push_back({entry.parts, entry.modelInfo, entry.rootNode});
  }
  return instances;
}

}  // namespace orvanel
