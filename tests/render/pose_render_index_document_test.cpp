/*
 * Pins two behaviours of the pose render index document. normalizedPoseDegrees folds any angle
 * into one non-negative turn, and canonicalJSONData writes a filled document as exact bytes. The
 * expected text shows the canonical form: keys sorted, two-space indentation, '/' escaped as '\/',
 * unset optional fields left out, and each rotation written both as requested and as normalized.
 */
#include "render/pose_render_index_document.h"

#include <cmath>

#include <gtest/gtest.h>

namespace orvanel {
namespace {

TEST(PoseRenderIndexDocument, AnglesAreReducedToOneTurn) {
  struct Case {
    double degrees;
    double expected;
  };
  // Cases cover several whole turns, negative input, negative zero and a tiny negative. The tiny
  // negative -1e-14 is expected to give 360, not 0, so a result equal to a full turn is allowed
  // when adding one turn to a tiny negative rounds to exactly 360.
  const Case cases[] = {{450, 90}, {-360, 0},  {-0.0, 0},     {359.5, 359.5},
                        {720, 0},  {-90, 270}, {-1e-14, 360}, {30, 30}};
  for (const Case& c : cases) {
    const double reduced = normalizedPoseDegrees(c.degrees);
    // The comparison is exact rather than within a tolerance, so each reduced value must land on
    // the listed double.
    EXPECT_EQ(reduced, c.expected) << c.degrees;
    // This is needed besides the equality check because -0.0 compares equal to 0; it catches a
    // negative zero for inputs such as -0.0 and -360.
    EXPECT_FALSE(std::signbit(reduced)) << c.degrees;
  }
}

TEST(PoseRenderIndexDocument, CanonicalBytes) {
  PoseRenderIndexDocument document;
  document.modelFilename = "lid/box.fbx";
  document.modelSHA256 = std::string(64, 'f');
  document.layout = ModelRenderLayout::single;
  document.arrangement = ContactSheetArrangement::grid;
  document.tileWidth = 256;
  document.tileHeight = 128;
  // The requested x of -90 appears in the JSON as 270 under normalized_local_degrees, while the
  // unset y and z and the null label do not appear at all.
  document.poses.push_back(PoseRenderIndexPose{
      .index = 0,
      .id = "open",
      .label = std::nullopt,
      .rotations = {PoseRenderIndexRotation{
          ModelPartSelector::path({ModelNodeSourceID("fbx:1"), ModelNodeSourceID("fbx:4")}),
          LocalRotationDegrees{-90.0, std::nullopt, std::nullopt},
          LocalRotationDegrees{270.0, std::nullopt, std::nullopt}}},
  });
  document.poses.push_back(
      PoseRenderIndexPose{.index = 1, .id = "rest", .label = "At rest", .rotations = {}});
  document.pages.push_back(PoseRenderIndexPage{
      .number = 1,
      .file = "page-0001.png",
      .width = 512,
      .height = 128,
      .cells = {{0, "open", 0, CameraFitViewpoint::front, RenderPixelRect{0, 0, 256, 128}},
                {1, "rest", 0, CameraFitViewpoint::front, RenderPixelRect{256, 0, 256, 128}}},
  });
  const std::string expected = R"({
  "arrangement": "grid",
  "layout": "single",
  "model_filename": "lid\/box.fbx",
  "model_sha256": "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
  "pages": [
    {
      "cells": [
        {
          "frame": {
            "height": 128,
            "width": 256,
            "x": 0,
            "y": 0
          },
          "pose_id": "open",
          "pose_index": 0,
          "view": "front",
          "view_index": 0
        },
        {
          "frame": {
            "height": 128,
            "width": 256,
            "x": 256,
            "y": 0
          },
          "pose_id": "rest",
          "pose_index": 1,
          "view": "front",
          "view_index": 0
        }
      ],
      "file": "page-0001.png",
      "height": 128,
      "number": 1,
      "width": 512
    }
  ],
  "poses": [
    {
      "id": "open",
      "index": 0,
      "rotations": [
        {
          "normalized_local_degrees": {
            "x": 270
          },
          "requested_local_degrees": {
            "x": -90
          },
          "selector": "path:fbx:1\/fbx:4"
        }
      ]
    },
    {
      "id": "rest",
      "index": 1,
      "label": "At rest",
      "rotations": []
    }
  ],
  "schema": "org.orvanel.orvanel-render.contact-sheet",
  "tile_height": 128,
  "tile_width": 256,
  "version": 1
}
)";
  // Whole strings are compared, so key order, spacing and the trailing newline all matter.
  EXPECT_EQ(document.canonicalJSONData(), expected);
}

}  // namespace
}  // namespace orvanel
