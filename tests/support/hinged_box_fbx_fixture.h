#pragma once

// The project's example model, the hinged box, as an FBX scene for tests:
//
//   HingedBoxRoot        top-level part, neutral transform, no geometry
//   ├── Body             fixed part: the cabinet body (mesh)
//   └── DoorPivot        pivot at the door's hinge edge, no geometry
//       └── Door         moving part: the door panel (mesh)
//
// with the same names, pivot position and box sizes as the GLB example. Options add a camera
// node beside the root (with a child node of its own) and an animation of the door.

#include "support/fbx_fixture_writer.h"

namespace orvanel::testing {

struct HingedBoxFbxOptions {
  bool withCamera = false;     // "ViewCamera" beside the root, with a child "CameraTarget"
  bool withAnimation = false;  // "DoorSlide": a translation curve on the door
};

/// The hinged box. Objects are added in the order of the tree above (each mesh model followed
/// by its geometry and material), then the camera or the animation objects.
FbxSceneFixture hingedBoxFbx(const HingedBoxFbxOptions& options = {});

}  // namespace orvanel::testing
