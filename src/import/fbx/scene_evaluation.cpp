/*
 * Poses a copy of a scene at one time of one animation stack. Each layer of the stack is visited
 * in order, and each of its curve nodes that targets a node writes its sampled or default values
 * into that node's transform properties, blended by the layer weight. Node matrices are then
 * rebuilt from the changed properties, and skinning is evaluated on the copy. The input scene is
 * left unchanged.
 */
#include "import/fbx/scene_evaluation.h"

#include "import/fbx/animation_reader.h"
#include "import/fbx/node_transforms.h"
#include "import/fbx/skinning.h"

namespace orvanel::import::fbx {

namespace {

// Maps an animated property name, matched exactly, to the transform vector it drives. Any other
// name gives nullptr, Visibility included, because the caller blends that one as a scalar.
glm::dvec3* animatedVector(TransformProperties& t, const std::string& property) {
  if (property == "Lcl Translation") {
    return &t.translation;
  }
  if (property == "Lcl Rotation") {
    return &t.rotation;
  }
  if (property == "Lcl Scaling") {
    return &t.scaling;
  }
  if (property == "RotationPivot") {
    return &t.rotationPivot;
  }
  if (property == "ScalingPivot") {
    return &t.scalingPivot;
  }
  if (property == "PreRotation") {
    return &t.preRotation;
  }
  if (property == "PostRotation") {
    return &t.postRotation;
  }
  return nullptr;
}

}  // namespace

std::optional<Scene> evaluateScene(const Scene& scene, std::size_t stackIndex, double time) {
  if (stackIndex >= scene.animStacks.size()) {
    return std::nullopt;
  }
  // The copy starts from the authored transforms, so a property that no curve node targets keeps
  // its value from the file.
  Scene evaluated = scene;
  const AnimStack& stack = scene.animStacks[stackIndex];
  for (std::size_t layerIndex : stack.layers) {
    const AnimLayer& layer = scene.animLayers[layerIndex];
    for (std::size_t curveNodeIndex : layer.curveNodes) {
      const AnimCurveNode& curveNode = scene.animCurveNodes[curveNodeIndex];
      if (!curveNode.targetNode || *curveNode.targetNode >= evaluated.nodes.size()) {
        continue;
      }
      double values[3];
      for (int c = 0; c < 3; ++c) {
        // A component with no curve takes the curve node's default, so a curve node with only an X
        // curve still writes Y and Z.
        values[c] = curveNode.curves[c]
                        ? detail::evaluateCurve(scene.animCurves[*curveNode.curves[c]], time)
                        : curveNode.defaults[c];
      }
      TransformProperties& t = evaluated.nodes[*curveNode.targetNode].transform;
      // Each layer blends its values over what the layers before it produced.
      const double weight = layer.weight;
      // With weight 0.5, an authored x of 2 and a sampled 6, x becomes 2 + (6 - 2) * 0.5 = 4.
      // Weight 1 replaces the value and weight 0 leaves it.
      if (glm::dvec3* target = animatedVector(t, curveNode.targetProperty)) {
        const glm::dvec3 value(values[0], values[1], values[2]);
        *target = *target + (value - *target) * weight;
      } else if (curveNode.targetProperty == "Visibility") {
        t.visibility = t.visibility + (values[0] - t.visibility) * weight;
      }
    }
  }
  // Matrices are recomputed from the properties written above before skinning is evaluated on the
  // posed copy.
  detail::updateNodeTransforms(evaluated);
  detail::applySkinning(evaluated);
  return evaluated;
}

}  // namespace orvanel::import::fbx
