#pragma once

#include <cstdint>
#include <string>

#include "platform/error/error.h"

namespace orvanel::import::gltf::detail {

/// A glTF document whose data cannot be turned into a scene (an accessor outside its buffer, an
/// index past the vertices, a reference to a missing object). The loader reports it inside its
/// own load failure.
class GltfConversionError : public Error {
 public:
  explicit GltfConversionError(std::string description) : Error(std::move(description)) {}
};

/// The accessors of a glTF document would decode to more bytes than the model may use.
class GltfGeometryBudgetError : public GltfConversionError {
 public:
  explicit GltfGeometryBudgetError(std::uint64_t budgetBytes)
      : GltfConversionError("The model's geometry needs more than " + std::to_string(budgetBytes) +
                            " bytes."),
        budgetBytes_(budgetBytes) {}
  std::uint64_t budgetBytes() const { return budgetBytes_; }

 private:
  std::uint64_t budgetBytes_;
};

}  // namespace orvanel::import::gltf::detail
