#pragma once

#include <optional>
#include <span>
#include <string>

#include "parts/listed_model_parts_document.h"
#include "parts/part_inventory_size.h"
#include "parts/posable_model_instance.h"
#include "types/model_format.h"

namespace orvanel {

/// The inventory of the loaded model's addressable parts, in pre-order, each with its canonical
/// selector, parent, flags, local transform and whether it may be rotated. Reads the scene and
/// the part runtime without changing them. Throws ExplicitPoseRuntimeError (unsupportedFormat
/// for anything but FBX and GLB, invalidModelSHA256, missingModel, multipleModels, and
/// inventoryTooLarge before anything is built when the paths, names and block reasons the
/// document would spell pass `maximumBytes`).
ListedModelPartsDocument listedModelParts(std::span<const PosableModelInstance> instances,
                                          const std::string& modelSHA256, ModelFormat format,
                                          std::uint64_t maximumBytes = kMaximumPartInventoryBytes);

}  // namespace orvanel
