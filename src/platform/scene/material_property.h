#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <glm/glm.hpp>

#include "platform/image/rgba_image.h"
#include "platform/image/texture_image.h"
#include "platform/scene/color.h"

namespace orvanel::sg {

/// How texture coordinates outside [0, 1] are treated.
enum class WrapMode {
  clamp,
  repeat,
  clampToBorder,
  mirror,
};

/// How the texels of an image are combined where it is sampled.
enum class FilterMode {
  /// No filtering: the nearest texel, and as a mip filter, the full-size level alone.
  none,
  /// The nearest texel (or level).
  nearest,
  /// Interpolated between the nearest texels (or levels).
  linear,
};

/// An image as material contents: the image, shared by every property that shows it (decoded
/// once, its pixels given up once the GPU holds them), and the path it was read from when one is
/// known. A property can name a path whose image could not be read (`image` null); it still
/// counts as an image reference.
struct MaterialImage {
  std::shared_ptr<image::TextureImage> image;
  std::optional<std::string> sourcePath;

  MaterialImage() = default;
  MaterialImage(std::shared_ptr<image::TextureImage> image,
                std::optional<std::string> sourcePath = std::nullopt)
      : image(std::move(image)), sourcePath(std::move(sourcePath)) {}
  MaterialImage(std::nullptr_t, std::optional<std::string> sourcePath = std::nullopt)
      : sourcePath(std::move(sourcePath)) {}
  /// An image whose pixels are at hand.
  MaterialImage(std::shared_ptr<const image::RgbaImage> pixels,
                std::optional<std::string> sourcePath)
      : image(pixels ? std::make_shared<image::TextureImage>(std::move(pixels)) : nullptr),
        sourcePath(std::move(sourcePath)) {}

  friend bool operator==(const MaterialImage&, const MaterialImage&) = default;
};

/// How the red, green and blue bytes of an image are read when it is sampled.
enum class ImageEncoding {
  /// sRGB-encoded colour, decoded to linear light.
  srgb,
  /// Values as they are (normals, roughness, ...).
  linear,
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
  /// How an image drawn smaller than its texels, and larger, is filtered, and how its smaller
  /// levels are chosen between.
  FilterMode minificationFilter = FilterMode::linear;
  FilterMode magnificationFilter = FilterMode::linear;
  FilterMode mipFilter = FilterMode::linear;
  /// Applied to every sample of an image before `imageFactor`: the sample (red, green, blue and
  /// alpha, colours in linear light) becomes `imageChannels · sample + imageOffset`, clamped to
  /// 0 … 1. One image serves several properties this way without a copy of its own for each: a
  /// packed metal-roughness image read as metalness from blue and as roughness from green, an
  /// occlusion strength, a texture's alpha ignored. Colour and number contents ignore it.
  glm::dmat4 imageChannels{1.0};
  glm::dvec4 imageOffset{0.0};
  /// How the image's colour bytes are read; unset, as the property's slot reads them (diffuse,
  /// emission, transparent and specular as sRGB colour, the others as linear values).
  std::optional<ImageEncoding> imageEncoding = std::nullopt;
  /// Index of the texture-coordinate set the image is sampled with.
  int mappingChannel = 0;
  /// Applied to texture coordinates before sampling: (u', v') = (M · (u, v, 0, 1)).xy, the
  /// translation in M[3] as usual in glm.
  glm::dmat4 contentsTransform{1.0};

  bool hasContents() const { return !std::holds_alternative<std::monostate>(contents); }
  const Color* color() const { return std::get_if<Color>(&contents); }
  const double* number() const { return std::get_if<double>(&contents); }
  const MaterialImage* image() const { return std::get_if<MaterialImage>(&contents); }
  /// Whether samples of an image pass through `imageChannels` and `imageOffset` unchanged.
  bool readsImageAsIs() const {
    return imageChannels == glm::dmat4(1.0) && imageOffset == glm::dvec4(0.0);
  }

  friend bool operator==(const MaterialProperty&, const MaterialProperty&) = default;
};

}  // namespace orvanel::sg
