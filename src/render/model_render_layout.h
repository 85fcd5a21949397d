#pragma once

#include <array>
#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string_view>

#include "scene/camera_fit_viewpoint.h"

namespace orvanel {

/// What an image shows: one view, or the 4- or 6-view contact layout. Raw values "single",
/// "contact-4", "contact-6" (command line and JSON).
enum class ModelRenderLayout { single, contact4, contact6 };

inline constexpr std::array<ModelRenderLayout, 3> kAllModelRenderLayouts = {
    ModelRenderLayout::single, ModelRenderLayout::contact4, ModelRenderLayout::contact6};

/// Columns and rows of a layout's arrangement of views.
struct LayoutShape {
  std::size_t columns = 1;
  std::size_t rows = 1;
  friend bool operator==(const LayoutShape&, const LayoutShape&) = default;
};

/// Column and row (row 0 at the top) of one view in a shape.
struct LayoutCellPosition {
  std::size_t column = 0;
  std::size_t row = 0;
  friend bool operator==(const LayoutCellPosition&, const LayoutCellPosition&) = default;
};

/// The raw value, which is also the layout's identifier.
std::string_view rawValue(ModelRenderLayout layout);
/// The layout spelled exactly as a raw value (case-sensitive), else nothing.
std::optional<ModelRenderLayout> modelRenderLayoutFromRawValue(std::string_view text);

/// The layout's fixed views; a view's position in this list is its view index everywhere:
/// single: front; contact-4: front, back, left, right; contact-6: those and top, bottom.
std::span<const CameraFitViewpoint> views(ModelRenderLayout layout);

/// Grid shape: 1 × 1, 2 × 2, 3 × 2 (columns × rows).
LayoutShape gridShape(ModelRenderLayout layout);
/// Strip shape: one row with a column per view.
LayoutShape stripShape(ModelRenderLayout layout);
/// Where view `viewIndex` sits: column viewIndex mod columns, row viewIndex div columns.
LayoutCellPosition cellPosition(std::size_t viewIndex, LayoutShape shape);

/// JSON form: the raw value as a string.
nlohmann::json toJson(ModelRenderLayout layout);
/// Reads the JSON form; throws json::JsonError naming `path` for anything else.
ModelRenderLayout modelRenderLayoutFromJson(const nlohmann::json& value, std::string_view path);

}  // namespace orvanel
