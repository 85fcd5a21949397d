#include "articulation/rigid_articulation_setup.h"

namespace orvanel {

std::vector<ModelLoadDiagnostic> setUpRigidArticulation(const RigidArticulationSetupRequest&,
                                                        ScenePartRuntime&) {
  return {};
}

}  // namespace orvanel
