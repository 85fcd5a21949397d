#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <glm/glm.hpp>

#include "platform/image/rgba_image.h"
#include "platform/scene/color.h"

namespace orvanel::sg {

/// How texture coordinates outside [0, 1] are treated.
enum class WrapMode {
  clamp,
  repeat,
  clampToBorder,
  mirror,
};

/// An image as material contents: the decoded raster, shared and never changed, and the path it
/// was read from when one is known. A property can name a path whose image was not decoded
/// (`image` null); it still counts as an image reference.
struct MaterialImage {
  std::shared_ptr<const image::RgbaImage> image;
  std::optional<std::string> sourcePath;

  friend bool operator==(const MaterialImage&, const MaterialImage&) = default;
};

/// What a material property holds: nothing, a colour, a number or an image.
using MaterialContents = std::variant<std::monostate, Color, double, MaterialImage>;

/// One slot of a material (diffuse, normal, emission, ...): its contents and how an image is
/// sampled. A plain value; a material owns its properties.
struct MaterialProperty {
  MaterialContents contents;
  /// Multiplies the contents (emission strength, normal-map strength, ...).
  double intensity = 1.0;
  /// Multiplies every sample of an image, red, green, blue and alpha, in linear light for colour
  /// slots (a glTF factor applied to its texture). Colour and number contents ignore it.
  glm::dvec4 imageFactor{1.0};
  WrapMode wrapS = WrapMode::clamp;
  WrapMode wrapT = WrapMode::clamp;
  /// Index of the texture-coordinate set the image is sampled with.
  int mappingChannel = 0;
  /// Applied to texture coordinates before sampling: (u', v') = (M · (u, v, 0, 1)).xy, the
  /// translation in M[3] as usual in glm.
  glm::dmat4 contentsTransform{1.0};

  bool hasContents() const { return !std::holds_alternative<std::monostate>(contents); }
  const Color* color() const { return std::get_if<Color>(&contents); }
  const double* number() const { return std::get_if<double>(&contents); }
  const MaterialImage* image() const { return std::get_if<MaterialImage>(&contents); }

  friend bool operator==(const MaterialProperty&, const MaterialProperty&) = default;
};

}  // namespace orvanel::sg
