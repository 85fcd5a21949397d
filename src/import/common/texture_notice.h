#pragma once

#include <string>

namespace orvanel::import {

/// A texture a model names that could not be used: the path as written and why. Loaders keep
/// the material's reference to the path and draw it without the image.
struct TextureNotice {
  std::string texturePath;
  std::string reason;
};

}  // namespace orvanel::import
