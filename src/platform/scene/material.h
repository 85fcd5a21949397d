#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/scene/material_property.h"

namespace orvanel::sg {

/// How a material is lit.
enum class LightingModel {
  blinn,
  phong,
  lambert,
  constant,
  physicallyBased,
};

/// How a transparent material is composited (fixed numbering: alpha is 0, replace 5).
enum class BlendMode {
  alpha = 0,
  add = 1,
  subtract = 2,
  multiply = 3,
  screen = 4,
  replace = 5,
  max = 6,
};

/// Whether the transparent property's alpha (aOne) or its inverted luminance (rgbZero) makes
/// surfaces see-through.
enum class TransparencyMode {
  aOne,
  rgbZero,
};

/// Filled faces or their edges only (wireframe); fixed numbering (lines is 1).
enum class FillMode {
  fill = 0,
  lines = 1,
};

/// Which faces are dropped when the material is not double-sided.
enum class CullMode {
  back,
  front,
};

/// Which way the green channel (+Y) of a tangent-space normal map points in its image; +X
/// always points along the texture coordinate u, to the image's right.
enum class NormalMapGreen {
  /// Toward the image's top row, against the texture coordinate v (which runs down the image):
  /// the convention of glTF, USD and MaterialX, and of OpenGL-style maps.
  up,
  /// Toward the image's bottom row, along v: DirectX-style maps.
  down,
};

/// A surface description shared by the geometries that list it. A reference type: identity
/// matters (materials are kept per geometry identity and written once when shared), so copies are
/// explicit (`copy()`).
class Material {
 public:
  Material() = default;
  static std::shared_ptr<Material> make() { return std::make_shared<Material>(); }

  Material& operator=(const Material&) = delete;

  /// A new material with the same settings and properties (images are shared, never copied).
  std::shared_ptr<Material> copy() const;

  std::optional<std::string> name;
  LightingModel lightingModel = LightingModel::blinn;

  /// Contents defaults: diffuse white, specular and emission black, the others empty (the
  /// renderer then uses no map: roughness and metalness from their defaults, no normal map,
  /// full ambient occlusion, opaque).
  MaterialProperty diffuse{.contents = Color::white()};
  MaterialProperty normal;
  MaterialProperty roughness;
  MaterialProperty metalness;
  MaterialProperty emission{.contents = Color::black()};
  MaterialProperty ambientOcclusion;
  MaterialProperty specular{.contents = Color::black()};
  MaterialProperty transparent;
  /// The convention of the normal property's image.
  NormalMapGreen normalMapGreen = NormalMapGreen::up;

  /// Overall opacity from 0 (invisible) to 1 (opaque).
  double transparency = 1.0;
  /// A cut-out: when set, the parts whose opacity (diffuse alpha times the transparent property
  /// and `transparency`) is below it are not drawn and the rest are drawn opaque, without
  /// blending. Nothing: opacity blends.
  std::optional<double> alphaCutoff;
  /// Drawn fully opaque: the alpha of the diffuse contents (its colour, or its image times the
  /// image factor), of vertex colours, of the transparent property and `transparency` are all
  /// ignored (glTF's OPAQUE mode).
  bool ignoresAlpha = false;
  TransparencyMode transparencyMode = TransparencyMode::aOne;
  BlendMode blendMode = BlendMode::alpha;
  FillMode fillMode = FillMode::fill;
  bool isDoubleSided = false;
  CullMode cullMode = CullMode::back;
  bool readsFromDepthBuffer = true;
  bool writesToDepthBuffer = true;
  /// Specular exponent of the blinn and phong models.
  double shininess = 1.0;

 private:
  // Only copy() copies, so that a copy is always a new shared object.
  Material(const Material&) = default;
};

}  // namespace orvanel::sg
