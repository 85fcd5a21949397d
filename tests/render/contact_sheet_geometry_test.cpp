#include "render/contact_sheet_geometry.h"

#include <vector>

#include <gtest/gtest.h>

#include "render/model_render_layout.h"

namespace orvanel {
namespace {

struct GeometryCase {
  double width;
  double height;
  int views;
  int columns;
  int rows;
  double gutter;
  double tileWidth;
  double tileHeight;
  std::vector<std::pair<double, double>> origins;  // bottom-left origin, view order
};

// The examples of the sheet layout, plus a narrow strip where the 35 % cap decides the gutter.
const GeometryCase kCases[] = {
    {1024, 1024, 4, 2, 2, 15, 489, 489, {{15, 520}, {519, 520}, {15, 16}, {519, 16}}},
    {1920,
     1080,
     6,
     3,
     2,
     16,
     618,
     516,
     {{16, 548}, {650, 548}, {1284, 548}, {16, 16}, {650, 16}, {1284, 16}}},
    {1920, 320, 6, 6, 1, 8, 310, 304, {{8, 8}, {326, 8}, {644, 8}, {962, 8}, {1280, 8}, {1598, 8}}},
    {2048, 512, 4, 4, 1, 8, 502, 496, {{8, 8}, {518, 8}, {1028, 8}, {1538, 8}}},
    {4000, 3000, 4, 2, 2, 24, 1964, 1464, {{24, 1512}, {2012, 1512}, {24, 24}, {2012, 24}}},
    {64, 64, 6, 3, 2, 5, 14, 24, {{5, 35}, {24, 35}, {43, 35}, {5, 6}, {24, 6}, {43, 6}}},
    // 60 ÷ 7 × 0.35 is just below 3 in double arithmetic, so the gutter is 2.
    {60, 1000, 6, 6, 1, 2, 7, 996, {{2, 2}, {11, 2}, {20, 2}, {29, 2}, {38, 2}, {47, 2}}},
};

TEST(ContactSheetGeometry, ExamplesGiveExactGuttersAndFrames) {
  for (const GeometryCase& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << c.width << "x" << c.height << " " << c.columns << "x" << c.rows);
    EXPECT_EQ(ContactSheetGeometry::gutter(c.width, c.height, c.columns, c.rows), c.gutter);
    const auto frames = ContactSheetGeometry::frames(c.views, c.columns, c.rows, c.width, c.height);
    ASSERT_EQ(frames.size(), c.origins.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].x, c.origins[i].first) << "view " << i;
      EXPECT_EQ(frames[i].y, c.origins[i].second) << "view " << i;
      EXPECT_EQ(frames[i].width, c.tileWidth) << "view " << i;
      EXPECT_EQ(frames[i].height, c.tileHeight) << "view " << i;
    }
  }
}

TEST(ContactSheetGeometry, GutterStaysBetweenItsBounds) {
  // Never above 24, and below 8 only where a column or row share caps it.
  for (int size : {1, 7, 64, 500, 533, 1600, 1601, 8192}) {
    for (int columns : {1, 2, 3, 4, 6}) {
      const double g = ContactSheetGeometry::gutter(size, size, columns, 1);
      EXPECT_LE(g, 24);
      EXPECT_GE(g, 0);
      if (g < 8) {
        EXPECT_LT(size / static_cast<double>(columns + 1) * 0.35, 8) << size << " " << columns;
      }
    }
  }
}

TEST(ContactSheetGeometry, TilesNeverShrinkBelowOnePixel) {
  const auto frames = ContactSheetGeometry::frames(6, 6, 1, 1, 1);
  ASSERT_EQ(frames.size(), 6u);
  for (const image::CanvasRect& frame : frames) {
    EXPECT_EQ(frame.width, 1);
    EXPECT_EQ(frame.height, 1);
  }
  EXPECT_TRUE(ContactSheetGeometry::frames(0, 1, 1, 100, 100).empty());
}

}  // namespace
}  // namespace orvanel

namespace orvanel {
namespace {

TEST(ContactSheetGeometry, LayoutsPickTheirGridOrStrip) {
  struct Case {
    ModelRenderLayout layout;
    ContactSheetArrangement arrangement;
    double width;
    double height;
    std::vector<std::pair<int, int>> origins;
  };
  const Case cases[] = {
      {ModelRenderLayout::contact4,
       ContactSheetArrangement::grid,
       1024,
       1024,
       {{15, 520}, {519, 520}, {15, 16}, {519, 16}}},
      {ModelRenderLayout::contact6,
       ContactSheetArrangement::strip,
       60,
       1000,
       {{2, 2}, {11, 2}, {20, 2}, {29, 2}, {38, 2}, {47, 2}}},
      {ModelRenderLayout::single, ContactSheetArrangement::grid, 100, 100, {{8, 8}}},
  };
  for (const Case& c : cases) {
    const auto frames = ContactSheetGeometry::frames(c.layout, c.arrangement, c.width, c.height);
    ASSERT_EQ(frames.size(), c.origins.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].x, c.origins[i].first);
      EXPECT_EQ(frames[i].y, c.origins[i].second);
    }
  }
}

}  // namespace
}  // namespace orvanel
