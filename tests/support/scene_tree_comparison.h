#pragma once

#include <string>

#include "platform/scene/scene.h"

namespace orvanel::testing {

/// The first difference between two scene trees, as a sentence naming where it is; empty when
/// they are the same: node names, transforms and order, and per geometry its name, every source
/// (semantic, layout and data bit for bit), every element (kind and indices) and its materials
/// (which elements share one, names, lighting model, colours, transparency, shininess, sides).
std::string sceneTreeDifference(const sg::Scene& expected, const sg::Scene& actual);

}  // namespace orvanel::testing
