#pragma once

#include <vector>

#include "platform/image/canvas.h"
#include "render/contact_sheet_arrangement.h"
#include "render/model_render_layout.h"

namespace orvanel {

/// Gutters and tile frames of a contact sheet. Pure double arithmetic, evaluated in a fixed
/// order so that every canvas size gives the same whole-pixel result everywhere.
namespace ContactSheetGeometry {

/// The gutter in whole pixels (≥ 0) for a canvas of `width` × `height` holding a grid of
/// `columns` × `rows` tiles: 1.5 % of the shorter side, kept between 8 and 24, and never more
/// than 35 % of a column or row share of the canvas.
double gutter(double width, double height, int columns, int rows);

/// One frame per view, in view order, in canvas pixels with the origin at the bottom-left
/// corner: `viewCount` tiles laid out row by row (row 0 at the top) in `columns` columns and
/// `rows` rows with gutters between and around them. Computed in double precision; every value
/// is whole. Pixels lost to rounding remain at the right and bottom edges.
std::vector<image::CanvasRect> frames(int viewCount, int columns, int rows, double width,
                                      double height);

/// The frames of a layout's views, in view order, for the grid or the strip arrangement.
std::vector<image::CanvasRect> frames(ModelRenderLayout layout, ContactSheetArrangement arrangement,
                                      double width, double height);

}  // namespace ContactSheetGeometry

}  // namespace orvanel
