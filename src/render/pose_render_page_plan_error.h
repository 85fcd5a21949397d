#pragma once

#include <cstdint>

#include "platform/error/error.h"

namespace orvanel {

/// Why explicit poses could not be planned onto pages.
class PoseRenderPagePlanError : public Error {
 public:
  enum class Kind { tooManyCells, tooManyPages, noPoses, invalidTileSize, poseBlockTooLarge };

  static PoseRenderPagePlanError tooManyCells(std::int64_t maximum);
  static PoseRenderPagePlanError tooManyPages(std::int64_t maximum);
  static PoseRenderPagePlanError noPoses();
  static PoseRenderPagePlanError invalidTileSize();
  static PoseRenderPagePlanError poseBlockTooLarge();

  Kind kind() const noexcept { return kind_; }
  /// The limit carried by tooManyCells and tooManyPages, else 0.
  std::int64_t maximum() const noexcept { return maximum_; }

 private:
  PoseRenderPagePlanError(Kind kind, std::int64_t maximum, std::string description)
      : Error(std::move(description)), kind_(kind), maximum_(maximum) {}

  Kind kind_;
  std::int64_t maximum_;
};

}  // namespace orvanel
