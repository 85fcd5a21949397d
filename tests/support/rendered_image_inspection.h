#pragma once

// Helpers for end-to-end render tests: read a PNG the executable wrote and measure what it
// shows.

#include <array>
#include <filesystem>
#include <functional>
#include <optional>

#include "platform/image/rgba_image.h"

namespace orvanel::testing {

/// The PNG file decoded to straight-alpha RGBA; fails the calling test (and returns an empty
/// image) when it cannot be read.
image::RgbaImage readPng(const std::filesystem::path& file);

/// The RGBA bytes of one pixel, top-left origin.
std::array<int, 4> pixelAt(const image::RgbaImage& image, int x, int y);

/// Inclusive pixel bounds, top-left origin.
struct PixelBounds {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

/// The bounds of the pixels inside `region` (the whole image when absent) that differ from
/// `background`; nothing when every pixel equals it.
std::optional<PixelBounds> boundsOfPixelsUnlike(const image::RgbaImage& image,
                                                const std::array<int, 4>& background,
                                                const std::optional<PixelBounds>& region = {});

/// How many pixels satisfy `test`.
int countPixels(const image::RgbaImage& image,
                const std::function<bool(const std::array<int, 4>&)>& test);

}  // namespace orvanel::testing
