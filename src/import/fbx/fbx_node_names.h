#pragma once

#include "import/fbx/scene.h"

#include <cstddef>
#include <optional>
#include <string>

namespace orvanel::import::fbx {

/// A text of the FBX file as the builder uses it: absent when empty or not valid UTF-8.
std::optional<std::string> stringFromFbx(const std::string& text);

/// The flattened scene-node name of an FBX node: "__fbx_<element id>__<display name>", the
/// display name being the node's name, else its mesh's name, else "Mesh".
std::string sceneNodeNameForFbxNode(const fbx::Scene& scene, const fbx::Node& node);

/// The authored scene-node name: the node's name, else its mesh's name, else
/// "Node <element id>".
std::string authoredNodeNameForFbxNode(const fbx::Scene& scene, const fbx::Node& node);

/// The identifier of an animation stack: "<index>-<name>" with the zero-based index; a stack
/// without a usable name is named "Animation <index + 1>", so an unnamed first stack is
/// "0-Animation 1".
std::string animationIdentifierForStack(std::size_t index, const fbx::AnimStack& stack);

}  // namespace orvanel::import::fbx
