#pragma once

#include <vector>

#include "parts/posable_model_instance.h"

namespace orvanel {

class SceneController;

/// A view of every model instance the controller holds, in instance-UUID order, for listing and
/// posing parts. Valid until the controller loads or removes a model.
std::vector<PosableModelInstance> posableModelInstances(const SceneController& controller);

}  // namespace orvanel
