/*
 * Builds the hinged box FBX scene: a root null, a body box, a pivot null and a door box parented
 * under the pivot, plus optional camera and animation objects. Local helpers create each box's
 * geometry and material and connect both to the box's model, so each mesh model is followed by its
 * geometry and then its material.
 */
#include "support/hinged_box_fbx_fixture.h"

#include <array>

namespace orvanel::testing {
namespace {

// A Properties70 entry whose type name is the property name itself, with flag "A".
FbxRecord vectorProperty(const std::string& name, double x, double y, double z) {
  return fbxProperty(name, name, {x, y, z}, "A");
}

// An axis-aligned box as one FBX mesh of six quads; the last corner of each quad is written as
// ~index, as FBX stores polygon ends.
std::int64_t addBox(FbxSceneFixture& fixture, const std::string& name, std::array<double, 3> centre,
                    std::array<double, 3> size) {
  std::vector<double> vertices;
  for (int corner = 0; corner < 8; ++corner) {
    for (int axis = 0; axis < 3; ++axis) {
      // Bits 0, 1 and 2 of the corner pick the x, y and z side; e.g. corner 5 (binary 101) sits at
      // +x, −y, +z.
      const double sign = (corner >> axis) & 1 ? 0.5 : -0.5;
      vertices.push_back(centre[axis] + sign * size[axis]);
    }
  }
  // Corners follow the bit layout above: the first quad 0, 2, 3, 1 is the −z face.
  const std::vector<std::int32_t> quads = {0, 2, 3, ~1, 4, 5, 7, ~6, 0, 1, 5, ~4,
                                           2, 6, 7, ~3, 0, 4, 6, ~2, 1, 3, 7, ~5};
  return fixture.addMesh(name, vertices, quads);
}

std::int64_t addBoxModel(FbxSceneFixture& fixture, const std::string& name, std::int64_t parent,
                         std::array<double, 3> centre, std::array<double, 3> size,
                         std::array<double, 3> colour) {
  const std::int64_t model = fixture.addModel(name, "Mesh", parent);
  fixture.connect(addBox(fixture, name + "Mesh", centre, size), model);
  const std::int64_t material = fixture.addMaterial(
      name + "Paint", {fbxProperty("DiffuseColor", "Color", {colour[0], colour[1], colour[2]})});
  fixture.connect(material, model);
  return model;
}

}  // namespace

FbxSceneFixture hingedBoxFbx(const HingedBoxFbxOptions& options) {
  FbxSceneFixture fixture;
  const std::int64_t root = fixture.addModel("HingedBoxRoot", "Null");
  // The body spans y 0 to 1.5, x −1 to 1 and z −0.8 to 0.8, so it stands on y = 0.
  addBoxModel(fixture, "Body", root, {0.0, 0.75, 0.0}, {2.0, 1.5, 1.6}, {0.55, 0.4, 0.25});
  // The pivot at x −0.95, z 0.8 puts the hinge on the body's front face, halfway up.
  const std::int64_t pivot = fixture.addModel(
      "DoorPivot", "Null", root, {vectorProperty("Lcl Translation", -0.95, 0.75, 0.8)});
  const std::int64_t door =
      addBoxModel(fixture, "Door", pivot, {0.95, 0.0, 0.05}, {1.9, 1.4, 0.1}, {0.8, 0.7, 0.5});
  if (options.withCamera) {
    // Parent 0 places the camera beside the root rather than under it.
    const std::int64_t camera = fixture.addModel(
        "ViewCamera", "Camera", 0, {vectorProperty("Lcl Translation", 0.0, 1.0, 6.0)});
    fixture.connect(fixture.addObject("NodeAttribute", "ViewCamera", "Camera"), camera);
    // The target's local −6 in z offsets the camera's 6.
    fixture.addModel("CameraTarget", "Null", camera,
                     {vectorProperty("Lcl Translation", 0.0, 0.0, -6.0)});
  }
  if (options.withAnimation) {
    // The door's X translation goes from 0 to 0.5 over the stack's 0 to 1 s.
    fixture.addTranslationCurve(fixture.addAnimationStack("DoorSlide", 0.0, 1.0), door, 0.0, 0.5);
  }
  return fixture;
}

}  // namespace orvanel::testing
