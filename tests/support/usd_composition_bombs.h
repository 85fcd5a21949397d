#pragma once

#include <string>
#include <utility>
#include <vector>

namespace orvanel::testing {

/// A layer file of a stage being written: its name and its USDA text.
using UsdLayerFile = std::pair<std::string, std::string>;

/// Layers `rootName`, l1.usda ... l<levels - 1>.usda, each defining /P with two children that
/// both reference /P of the next layer; the last layer's /P holds a triangle. The namespace
/// doubles at every level: the triangle stands for 2^(levels - 1) prims.
std::vector<UsdLayerFile> doublingUsdLayers(const std::string& rootName, int levels);

/// One USDA layer whose prim /P references a class holding a variant set; its chosen variant's
/// two children both reference the class holding the next level's variant set, `levels` deep,
/// the last holding a triangle: every level doubles the namespace inside one small file.
std::string nestedVariantUsdLayer(int levels);

}  // namespace orvanel::testing
