/*
 * Converts render layouts to and from their raw text and JSON forms, and derives each layout's
 * views and cell geometry. The raw-value lookup tries every entry of kAllModelRenderLayouts, so it
 * accepts exactly what rawValue prints. Every layout's views are a prefix of one fixed six-view
 * array. cellPosition turns a view index into grid or strip coordinates.
 */
#include "render/model_render_layout.h"

#include <nlohmann/json.hpp>
#include <string>

#include "platform/json/json_values.h"

namespace orvanel {
namespace {

constexpr std::array<CameraFitViewpoint, 6> kContactViews = {
    CameraFitViewpoint::front, CameraFitViewpoint::back, CameraFitViewpoint::left,
    CameraFitViewpoint::right, CameraFitViewpoint::top,  CameraFitViewpoint::bottom};

}  // namespace

std::string_view rawValue(ModelRenderLayout layout) {
  switch (layout) {
    case ModelRenderLayout::single:
      return "single";
    case ModelRenderLayout::contact4:
      return "contact-4";
    case ModelRenderLayout::contact6:
      // contact6 breaks out, so the return after the switch also answers any value outside the
      // enum.
      break;
  }
  return "contact-6";
}

std::optional<ModelRenderLayout> modelRenderLayoutFromRawValue(std::string_view text) {
  for (const ModelRenderLayout layout : kAllModelRenderLayouts) {
    if (rawValue(layout) == text)
      return layout;
  }
  return std::nullopt;
}

std::span<const CameraFitViewpoint> views(ModelRenderLayout layout) {
  // Every layout's views are a prefix of the six contact views.
  switch (layout) {
    case ModelRenderLayout::single:
      return std::span(kContactViews).first(1);
    case ModelRenderLayout::contact4:
      return std::span(kContactViews).first(4);
    case ModelRenderLayout::contact6:
      break;
  }
  return std::span(kContactViews);
}

LayoutShape gridShape(ModelRenderLayout layout) {
  switch (layout) {
    case ModelRenderLayout::single:
      return {1, 1};
    case ModelRenderLayout::contact4:
      return {2, 2};
    case ModelRenderLayout::contact6:
      break;
  }
  return {3, 2};
}

LayoutShape stripShape(ModelRenderLayout layout) {
  // One row with a column per view; contact-4 gives 4 × 1.
  return {views(layout).size(), 1};
}

LayoutCellPosition cellPosition(std::size_t viewIndex, LayoutShape shape) {
  // Row-major order: in the 3 × 2 grid, view 4 sits at column 1, row 1. In a strip, every view is
  // in row 0.
  return {viewIndex % shape.columns, viewIndex / shape.columns};
}

nlohmann::json toJson(ModelRenderLayout layout) {
  return std::string(rawValue(layout));
}

ModelRenderLayout modelRenderLayoutFromJson(const nlohmann::json& value, std::string_view path) {
  const std::string text = json::stringValue(value, path);
  const auto layout = modelRenderLayoutFromRawValue(text);
  if (!layout)
    json::failInvalidValue(path, "\"" + text + "\" is not a render layout.");
  return *layout;
}

}  // namespace orvanel
