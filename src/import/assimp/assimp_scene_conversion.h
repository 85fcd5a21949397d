#pragma once

#include <memory>
#include <vector>

#include "platform/memory/work_budget.h"
#include "platform/scene/material.h"
#include "platform/scene/scene.h"

struct aiScene;

namespace orvanel::import::assimp::detail {

/// Builds the scene graph of an Assimp scene: the root node's children become the scene root's
/// children, each Assimp node one scene node with its name and transform; a node's meshes become
/// one geometry (meshes with bones each get a child node of their own, and are drawn where their
/// bones' world transforms and offset matrices put them); point primitives are drawn with the
/// point-cloud size; cameras and lights are attached to the nodes of their names; animation
/// lengths are registered on the animated nodes. `materials` holds the converted materials in
/// Assimp's order. Nodes that show the same meshes share one geometry. The nodes, elements and
/// triangles built are charged to `budget` when given; past a limit memory::WorkBudgetError ends
/// the conversion.
std::shared_ptr<sg::Scene> convertScene(const aiScene& scene,
                                        const std::vector<std::shared_ptr<sg::Material>>& materials,
                                        memory::WorkBudget* budget = nullptr);

}  // namespace orvanel::import::assimp::detail
