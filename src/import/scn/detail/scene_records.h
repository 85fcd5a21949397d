#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <glm/glm.hpp>

#include "import/scn/detail/keyed_archive.h"
#include "platform/scene/color.h"
#include "platform/scene/geometry_element.h"
#include "platform/scene/geometry_source.h"
#include "platform/scene/light.h"
#include "platform/scene/material.h"
#include "platform/scene/node.h"

namespace orvanel::import::scn::detail {

// Typed records of a scene archive: what the decoder reads from the archived objects, before
// anything of the scene graph is made. Objects that several others share (geometries, materials,
// nodes named by skinners) are kept once and referred to by their index in SceneRecords.

/// A texture named by its path as the archive writes it.
struct TexturePath {
  std::string path;
  friend bool operator==(const TexturePath&, const TexturePath&) = default;
};

/// One material property: contents and sampling (wrap modes already in our numbering).
struct PropertyRecord {
  std::variant<std::monostate, sg::Color, double, TexturePath> contents;
  double intensity = 1.0;
  sg::WrapMode wrapS = sg::WrapMode::clamp;
  sg::WrapMode wrapT = sg::WrapMode::clamp;
  int mappingChannel = 0;
  glm::dmat4 contentsTransform{1.0};
};

struct MaterialRecord {
  std::optional<std::string> name;
  sg::LightingModel lightingModel = sg::LightingModel::blinn;
  PropertyRecord diffuse;
  PropertyRecord normal;
  PropertyRecord roughness;
  PropertyRecord metalness;
  PropertyRecord emission;
  PropertyRecord ambientOcclusion;
  PropertyRecord specular;
  PropertyRecord transparent;
  double transparency = 1.0;
  sg::TransparencyMode transparencyMode = sg::TransparencyMode::aOne;
  sg::BlendMode blendMode = sg::BlendMode::alpha;
  sg::FillMode fillMode = sg::FillMode::fill;
  sg::CullMode cullMode = sg::CullMode::back;
  bool doubleSided = false;
  bool readsFromDepthBuffer = true;
  bool writesToDepthBuffer = true;
  double shininess = 1.0;
};

/// A decoded geometry source: its vectors as floats.
struct SourceRecord {
  sg::GeometrySemantic semantic = sg::GeometrySemantic::vertex;
  int componentsPerVector = 3;
  std::vector<float> data;
  int setIndex = 0;
};

/// A decoded geometry element: 32-bit indices (and polygon sizes for polygons).
struct ElementRecord {
  sg::PrimitiveType type = sg::PrimitiveType::triangles;
  std::vector<std::uint32_t> indices;
  std::vector<std::uint32_t> polygonVertexCounts;
  double pointSize = 1.0;
  double minimumPointScreenSpaceRadius = 0.0;
  double maximumPointScreenSpaceRadius = 1.0;
};

/// The primitive shapes an archive can name by class.
enum class ShapeKind { box, sphere, cylinder, cone, capsule, tube, torus, plane, pyramid };

/// A primitive shape's parameters, with the shape's defaults where the archive states none.
/// Segment counts are already limited.
struct ShapeRecord {
  ShapeKind kind = ShapeKind::box;
  double width = 1.0;
  double height = 1.0;
  double length = 1.0;
  double chamferRadius = 0.0;
  double radius = 0.5;
  double topRadius = 0.0;
  double bottomRadius = 0.5;
  double innerRadius = 0.25;
  double outerRadius = 0.5;
  double ringRadius = 0.5;
  double pipeRadius = 0.25;
  double capRadius = 0.5;
  int segments = 48;
  int radialSegments = 48;
  int heightSegments = 1;
  int widthSegments = 1;
  int chamferSegments = 5;
  int capSegments = 12;
  int ringSegments = 48;
  int pipeSegments = 24;
};

struct GeometryRecord {
  std::optional<std::string> name;
  /// Set for primitive shapes; their sources and elements are then empty.
  std::optional<ShapeRecord> shape;
  std::vector<SourceRecord> sources;
  std::vector<ElementRecord> elements;
  /// Indices into SceneRecords::materials.
  std::vector<std::size_t> materials;
};

struct LightRecord {
  std::optional<std::string> name;
  sg::LightType type = sg::LightType::omni;
  sg::Color color = sg::Color::white();
  double intensity = 1000.0;
  bool castsShadow = false;
  double spotInnerAngle = 0.0;
  double spotOuterAngle = 45.0;
};

struct CameraRecord {
  std::optional<std::string> name;
  double fieldOfView = 60.0;
  double zNear = 1.0;
  double zFar = 100.0;
  bool usesOrthographicProjection = false;
  double orthographicScale = 1.0;
};

struct SkinnerRecord {
  /// Indices into SceneRecords::nodes (bones archived outside the node tree are left out).
  std::vector<std::size_t> bones;
  std::optional<std::size_t> skeleton;
  std::vector<glm::dmat4> boneInverseBindTransforms;
};

struct MorpherRecord {
  /// Indices into SceneRecords::geometries.
  std::vector<std::size_t> targets;
  std::vector<double> weights;
};

struct NodeRecord {
  std::optional<std::string> name;
  glm::dmat4 transform{1.0};
  bool hidden = false;
  double opacity = 1.0;
  std::int64_t renderingOrder = 0;
  std::uint64_t categoryBitMask = 1;
  bool castsShadow = true;
  std::optional<std::size_t> geometry;
  std::optional<LightRecord> light;
  std::optional<CameraRecord> camera;
  std::optional<SkinnerRecord> skinner;
  std::optional<MorpherRecord> morpher;
  std::vector<sg::NodeAnimation> animations;
  /// For reference nodes: the referenced file's URL or path as archived (may be empty when the
  /// archive names none).
  std::optional<std::string> reference;
  /// Indices into SceneRecords::nodes, in order.
  std::vector<std::size_t> children;
};

/// A geometry of a class the reader does not draw (text, extruded shapes, floors, ...): its
/// class name and the geometry's name, or "geometry <n>" (counting from 1) without one.
struct UnreadGeometryRecord {
  std::string className;
  std::string place;
};

/// Everything decoded from one archive. Node 0 is the scene's root node.
struct SceneRecords {
  ArchiveForm form = ArchiveForm::keyedArchiver;
  std::vector<NodeRecord> nodes;
  std::vector<GeometryRecord> geometries;
  std::vector<MaterialRecord> materials;
  std::optional<glm::dvec3> upAxis;
  std::vector<UnreadGeometryRecord> unreadGeometries;
};

}  // namespace orvanel::import::scn::detail
