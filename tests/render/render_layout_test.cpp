#include "render/contact_sheet_arrangement.h"
#include "render/model_render_layout.h"
#include "render/render_background.h"
#include "render/render_pixel_rect.h"
#include "render/render_rgba_color.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "platform/json/json_error.h"
#include "platform/json/json_parser.h"

namespace orvanel {
namespace {

nlohmann::json parse(std::string_view text) {
  return json::parseJson(text, 1 << 16);
}

TEST(ModelRenderLayoutTest, ParsesOnlyTheExactSpellings) {
  EXPECT_EQ(modelRenderLayoutFromRawValue("single"), ModelRenderLayout::single);
  EXPECT_EQ(modelRenderLayoutFromRawValue("contact-4"), ModelRenderLayout::contact4);
  EXPECT_EQ(modelRenderLayoutFromRawValue("contact-6"), ModelRenderLayout::contact6);
  for (const char* text : {"Single", "contact4", "contact-6 ", "CONTACT-4", ""}) {
    EXPECT_EQ(modelRenderLayoutFromRawValue(text), std::nullopt) << text;
  }
  EXPECT_EQ(contactSheetArrangementFromRawValue("grid"), ContactSheetArrangement::grid);
  EXPECT_EQ(contactSheetArrangementFromRawValue("strip"), ContactSheetArrangement::strip);
  EXPECT_EQ(contactSheetArrangementFromRawValue("Grid"), std::nullopt);
}

TEST(ModelRenderLayoutTest, ViewsAndShapes) {
  using V = CameraFitViewpoint;
  struct Case {
    ModelRenderLayout layout;
    std::vector<V> views;
    LayoutShape grid;
    LayoutShape strip;
  };
  const Case cases[] = {
      {ModelRenderLayout::single, {V::front}, {1, 1}, {1, 1}},
      {ModelRenderLayout::contact4, {V::front, V::back, V::left, V::right}, {2, 2}, {4, 1}},
      {ModelRenderLayout::contact6,
       {V::front, V::back, V::left, V::right, V::top, V::bottom},
       {3, 2},
       {6, 1}},
  };
  for (const Case& c : cases) {
    const auto views = orvanel::views(c.layout);
    EXPECT_EQ(std::vector<V>(views.begin(), views.end()), c.views) << rawValue(c.layout);
    EXPECT_EQ(gridShape(c.layout), c.grid) << rawValue(c.layout);
    EXPECT_EQ(stripShape(c.layout), c.strip) << rawValue(c.layout);
  }
  // contact-6 as a grid: front, back, left above right, top, bottom.
  const LayoutShape grid = gridShape(ModelRenderLayout::contact6);
  EXPECT_EQ(cellPosition(2, grid), (LayoutCellPosition{2, 0}));
  EXPECT_EQ(cellPosition(3, grid), (LayoutCellPosition{0, 1}));
  EXPECT_EQ(cellPosition(3, gridShape(ModelRenderLayout::contact4)), (LayoutCellPosition{1, 1}));
}

TEST(ModelRenderLayoutTest, JsonFormIsTheRawValue) {
  EXPECT_EQ(toJson(ModelRenderLayout::contact4), "contact-4");
  EXPECT_EQ(modelRenderLayoutFromJson("contact-6", "layout"), ModelRenderLayout::contact6);
  EXPECT_THROW(modelRenderLayoutFromJson("contact6", "layout"), json::JsonError);
  EXPECT_EQ(toJson(ContactSheetArrangement::strip), "strip");
  EXPECT_EQ(contactSheetArrangementFromJson("grid", "a"), ContactSheetArrangement::grid);
  EXPECT_THROW(contactSheetArrangementFromJson("Strip", "a"), json::JsonError);
}

TEST(RenderRGBAColorTest, AllFourKeysAreRequired) {
  const RenderRGBAColor color = renderRGBAColorFromJson(
      parse(R"({"red": 1, "green": 0.5, "blue": 0, "alpha": 0.25, "x": 1})"));
  EXPECT_EQ(color, (RenderRGBAColor{1, 0.5, 0, 0.25}));
  EXPECT_EQ(renderRGBAColorFromJson(toJson(color)), color);
  EXPECT_THROW(renderRGBAColorFromJson(parse(R"({"red": 1, "green": 0.5, "blue": 0})")),
               json::JsonError);
}

TEST(RenderPixelRectTest, IntegersOnly) {
  const RenderPixelRect rect =
      renderPixelRectFromJson(parse(R"({"x": 0, "y": 128, "width": 256, "height": 64})"));
  EXPECT_EQ(rect, (RenderPixelRect{0, 128, 256, 64}));
  EXPECT_EQ(renderPixelRectFromJson(toJson(rect)), rect);
  for (const char* text :
       {R"({"x": 0, "y": 0, "width": 12.5, "height": 1})",
        R"({"x": 0, "y": 0, "width": 12.0, "height": 1})", R"({"x": 0, "y": 0, "width": 12})"}) {
    EXPECT_THROW(renderPixelRectFromJson(parse(text)), json::JsonError) << text;
  }
}

TEST(RenderBackgroundTest, Equality) {
  const RenderRGBAColor clear{0, 0, 0, 0};
  EXPECT_NE(RenderBackground::color(clear), RenderBackground::transparent());
  EXPECT_EQ(RenderBackground::transparent(), RenderBackground::transparent());
  EXPECT_EQ(RenderBackground::color({1, 0, 0, 1}), RenderBackground::color({1, 0, 0, 1}));
  EXPECT_NE(RenderBackground::color({1, 0, 0, 1}), RenderBackground::color({1, 0, 0, 0.5}));
  EXPECT_TRUE(RenderBackground::transparent().isTransparent());
  EXPECT_EQ(RenderBackground::color(clear).colorValue(), clear);
}

}  // namespace
}  // namespace orvanel
