/*
 * Converts a parsed tinygltf model into a scene graph through a SceneBuilder that convertGltfScene
 * creates for a single build. build() first creates the node hierarchy from the chosen roots, then
 * attaches cameras, lights and meshes, then bakes skins into mesh vertices, and finally records
 * animation names and durations on nodes. Vertex sources, index elements, geometries and morphed
 * geometries are cached in maps, so primitives and nodes that read the same data share one object.
 * Vertex data comes from GltfAccessorReader and materials from GltfMaterialConverter, and node,
 * element and triangle counts are charged to the work budget as they are made.
 */
#include "import/gltf/gltf_scene_converter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <tuple>

#include "import/gltf/gltf_accessor_reader.h"
#include "import/gltf/gltf_conversion_error.h"
#include "import/gltf/gltf_material_converter.h"
#include "import/gltf/gltf_skin_influences.h"
#include "import/gltf/tiny_gltf_config.h"
#include "platform/process/process_cancellation.h"
#include "platform/scene/geometry.h"
#include "platform/scene/linear_blend_skinning.h"
#include "platform/scene/morph_target_blending.h"
#include "platform/scene/node.h"
#include "platform/scene/node_metadata.h"
#include "platform/scene/scene_work.h"

namespace orvanel::import::gltf::detail {
namespace {

using sg::GeometrySemantic;
using Measure = memory::WorkBudget::Measure;

// Returns true for an empty list, so every caller also checks the expected size.
bool allFinite(const std::vector<double>& values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// A 16-number, all-finite matrix takes precedence over translation, rotation and scale. Otherwise
// each of the three is applied on its own, and only when it has exactly the right count of finite
// numbers; anything else leaves that part at the node's default.
void applyTransform(sg::Node& node, const tinygltf::Node& source) {
  if (source.matrix.size() == 16 && allFinite(source.matrix)) {
    glm::dmat4 matrix;
    for (int i = 0; i < 16; ++i) {
      // glTF lists the matrix column by column and glm indexes [column][row], so element i goes to
      // column i/4, row i%4; e.g. element 12, the x translation, lands in column 3, row 0.
      matrix[i / 4][i % 4] = source.matrix[static_cast<std::size_t>(i)];
    }
    node.setTransform(matrix);
    return;
  }
  if (source.translation.size() == 3 && allFinite(source.translation)) {
    node.setPosition({source.translation[0], source.translation[1], source.translation[2]});
  }
  if (source.rotation.size() == 4 && allFinite(source.rotation)) {
    // glTF stores the quaternion as x, y, z, w, while this glm constructor takes w first, hence
    // the reordering.
    glm::dquat rotation(source.rotation[3], source.rotation[0], source.rotation[1],
                        source.rotation[2]);
    // The rotation is normalized before use; a zero-length quaternion is skipped and leaves the
    // default orientation.
    const double length = glm::length(rotation);
    if (length > 0.0) {
      node.setOrientation(rotation / length);
    }
  }
  if (source.scale.size() == 3 && allFinite(source.scale)) {
    node.setScale({source.scale[0], source.scale[1], source.scale[2]});
  }
}

// Indices of whole primitives of `mode`, turned into the scene graph's primitive types: line
// loops and strips become line pairs, triangle fans become triangles; an incomplete last
// primitive is dropped.
struct Element {
  sg::PrimitiveType type;
  std::vector<std::uint32_t> indices;
};

// Counts for n indices: LINE keeps n − n%2; a strip gives n − 1 pairs; a loop adds a closing pair
// only when n > 2, so a two-index loop is one line; a fan gives n − 2 triangles. A fan [a, b, c,
// d, e] yields (a, b, c), (a, c, d), (a, d, e). Strips shorter than 3 become empty triangle lists,
// and an unknown mode gives nullopt, which element() turns into an error.
std::optional<Element> elementFor(int mode, std::vector<std::uint32_t> indices) {
  const std::size_t n = indices.size();
  switch (mode) {
    case TINYGLTF_MODE_POINTS:
      return Element{sg::PrimitiveType::point, std::move(indices)};
    case TINYGLTF_MODE_LINE: {
      indices.resize(n - n % 2);
      return Element{sg::PrimitiveType::line, std::move(indices)};
    }
    case TINYGLTF_MODE_LINE_LOOP:
    case TINYGLTF_MODE_LINE_STRIP: {
      std::vector<std::uint32_t> lines;
      for (std::size_t i = 0; i + 1 < n; ++i) {
        lines.push_back(indices[i]);
        lines.push_back(indices[i + 1]);
      }
      if (mode == TINYGLTF_MODE_LINE_LOOP && n > 2) {
        lines.push_back(indices[n - 1]);
        lines.push_back(indices[0]);
      }
      return Element{sg::PrimitiveType::line, std::move(lines)};
    }
    case TINYGLTF_MODE_TRIANGLES: {
      indices.resize(n - n % 3);
      return Element{sg::PrimitiveType::triangles, std::move(indices)};
    }
    case TINYGLTF_MODE_TRIANGLE_STRIP:
      if (n < 3) {
        return Element{sg::PrimitiveType::triangles, {}};
      }
      return Element{sg::PrimitiveType::triangleStrip, std::move(indices)};
    case TINYGLTF_MODE_TRIANGLE_FAN: {
      std::vector<std::uint32_t> triangles;
      for (std::size_t i = 1; i + 1 < n; ++i) {
        triangles.insert(triangles.end(), {indices[0], indices[i], indices[i + 1]});
      }
      return Element{sg::PrimitiveType::triangles, std::move(triangles)};
    }
    default:
      return std::nullopt;
  }
}

// Holds the caches and lookup tables of one conversion; the accessor reader and material converter
// it owns keep their own caches for the same model.
class SceneBuilder {
 public:
  SceneBuilder(const tinygltf::Model& model, const nlohmann::json& manifest,
               const std::filesystem::path& resourceFolder, std::uint64_t geometryBudgetBytes,
               std::vector<std::shared_ptr<image::TextureImage>> images, memory::WorkBudget& budget,
               GltfBufferBytes bufferBytes)
      : model_(model),
        manifest_(manifest),
        accessors_(model, geometryBudgetBytes, std::move(bufferBytes)),
        materials_(model, manifest, resourceFolder, std::move(images)),
        budget_(budget),
        nodes_(model.nodes.size()) {}

  // Content needs nodes_ filled by the hierarchy pass. Skins need geometryNodes_ from attachMesh
  // and the final world transforms of joints, so they run only after every node has its content.
  std::shared_ptr<sg::Scene> build() {
    auto scene = sg::Scene::make();
    for (int root : rootNodes()) {
      buildHierarchy(root, *scene->rootNode());
    }
    // Only nodes reached from the roots were built, so nodes outside the chosen scene get no
    // camera, light or mesh.
    for (std::size_t i = 0; i < model_.nodes.size(); ++i) {
      if (nodes_[i]) {
        attachContent(static_cast<int>(i));
      }
    }
    for (std::size_t i = 0; i < model_.nodes.size(); ++i) {
      if (nodes_[i] && model_.nodes[i].skin >= 0) {
        attachSkin(static_cast<int>(i));
      }
    }
    registerAnimations();
    return scene;
  }

 private:
  std::vector<int> rootNodes() const {
    const auto valid = [&](int index) {
      return index >= 0 && static_cast<std::size_t>(index) < model_.nodes.size();
    };
    // An invalid defaultScene, including -1, falls back to the first scene; only a model with no
    // scenes takes the parentless-nodes route below.
    int sceneIndex = model_.defaultScene;
    if (sceneIndex < 0 || static_cast<std::size_t>(sceneIndex) >= model_.scenes.size()) {
      sceneIndex = model_.scenes.empty() ? -1 : 0;
    }
    std::vector<int> roots;
    if (sceneIndex >= 0) {
      // Invalid root indices are dropped; a root listed twice is kept here and skipped by
      // buildHierarchy's already-built check.
      for (int index : model_.scenes[static_cast<std::size_t>(sceneIndex)].nodes) {
        if (valid(index)) {
          roots.push_back(index);
        }
      }
      return roots;
    }
    // No scene: every node that is nobody's child.
    std::vector<bool> isChild(model_.nodes.size(), false);
    for (const tinygltf::Node& node : model_.nodes) {
      for (int child : node.children) {
        if (valid(child)) {
          isChild[static_cast<std::size_t>(child)] = true;
        }
      }
    }
    for (std::size_t i = 0; i < model_.nodes.size(); ++i) {
      if (!isChild[i]) {
        roots.push_back(static_cast<int>(i));
      }
    }
    return roots;
  }

  // Creates the node `index` under `parent` and, without recursion, its descendants. A glTF node
  // reached a second time (a cycle, or a node listed under two parents) is made only once.
  void buildHierarchy(int root, sg::Node& parent) {
    // The explicit stack holds pairs of a glTF index and the scene node to attach it under;
    // checking cancellation at each step lets a huge hierarchy be abandoned midway.
    std::vector<std::pair<int, sg::Node*>> pending{{root, &parent}};
    while (!pending.empty()) {
      checkProcessCancellation();
      const auto [index, into] = pending.back();
      pending.pop_back();
      // Skipping invalid or already-built indices means the first parent to reach a node keeps it,
      // and a cycle ends where it meets a built node.
      if (index < 0 || static_cast<std::size_t>(index) >= model_.nodes.size() ||
          nodes_[static_cast<std::size_t>(index)]) {
        continue;
      }
      const tinygltf::Node& source = model_.nodes[static_cast<std::size_t>(index)];
      // The budget is charged once for each node actually created, never for skipped repeats.
      budget_.charge(Measure::nodes, 1);
      auto node = sg::Node::make();
      if (!source.name.empty()) {
        node->setName(source.name);
      }
      applyTransform(*node, source);
      into->addChild(node);
      nodes_[static_cast<std::size_t>(index)] = node;
      // Children are pushed in reverse so the stack pops them in listed order, and the scene
      // node's children keep glTF's order.
      for (auto it = source.children.rbegin(); it != source.children.rend(); ++it) {
        pending.emplace_back(*it, node.get());
      }
    }
  }

  // The node's raw manifest object, used for extensions the tinygltf node does not carry here;
  // callers pass only indices of built nodes, which are non-negative.
  const nlohmann::json* nodeJson(int index) const {
    const auto nodes = manifest_.find("nodes");
    if (nodes == manifest_.end() || !nodes->is_array() ||
        static_cast<std::size_t>(index) >= nodes->size()) {
      return nullptr;
    }
    return &(*nodes)[static_cast<std::size_t>(index)];
  }

  // The node's KHR_lights_punctual light index, read from the raw JSON. It must be an unsigned
  // integer below model_.lights.size(), so 2 with two lights, -1 or 1.5 all give nothing.
  std::optional<int> lightIndex(int node) const {
    const nlohmann::json* json = nodeJson(node);
    if (json == nullptr || !json->is_object()) {
      return std::nullopt;
    }
    const auto extensions = json->find("extensions");
    if (extensions == json->end() || !extensions->is_object()) {
      return std::nullopt;
    }
    const auto punctual = extensions->find("KHR_lights_punctual");
    if (punctual == extensions->end() || !punctual->is_object()) {
      return std::nullopt;
    }
    const auto light = punctual->find("light");
    if (light == punctual->end() || !light->is_number_unsigned() ||
        light->get<std::uint64_t>() >= model_.lights.size()) {
      return std::nullopt;
    }
    return light->get<int>();
  }

  void attachContent(int index) {
    const tinygltf::Node& source = model_.nodes[static_cast<std::size_t>(index)];
    sg::Node& node = *nodes_[static_cast<std::size_t>(index)];
    // A node that holds a camera or light is marked non-addressable in its metadata, even when it
    // also has a mesh.
    bool nonAddressable = false;

    if (source.camera >= 0 && static_cast<std::size_t>(source.camera) < model_.cameras.size()) {
      node.setCamera(camera(model_.cameras[static_cast<std::size_t>(source.camera)]));
      nonAddressable = true;
    }
    if (const std::optional<int> light = lightIndex(index)) {
      node.setLight(this->light(model_.lights[static_cast<std::size_t>(*light)]));
      nonAddressable = true;
    }
    if (source.mesh >= 0 && static_cast<std::size_t>(source.mesh) < model_.meshes.size()) {
      attachMesh(node, source);
    }

    // The source ID is "gltf:" plus the glTF index, so node 7 is "gltf:7"; the flag is stored as
    // an integer 1 or 0, not as a bool.
    auto metadata = sg::makeNodeMetadata();
    (*metadata)["OrvanelSourceNodeID"] = "gltf:" + std::to_string(index);
    (*metadata)["OrvanelSourceNodeName"] = source.name;
    (*metadata)["OrvanelIsSyntheticPrimitive"] = false;
    (*metadata)["OrvanelUsesAuthoredHierarchy"] = true;
    (*metadata)["OrvanelIsNonAddressableNode"] = std::int64_t{nonAddressable ? 1 : 0};
    node.setOrvanelMetadata(std::move(metadata));
  }

  std::shared_ptr<sg::Camera> camera(const tinygltf::Camera& source) const {
    auto camera = sg::Camera::make();
    if (!source.name.empty()) {
      camera->name = source.name;
    }
    // Values that fail the positive check, being zero, negative or non-finite, leave the camera's
    // defaults in place.
    const auto positive = [](double v) { return std::isfinite(v) && v > 0.0; };
    if (source.type == "orthographic") {
      camera->usesOrthographicProjection = true;
      // The magnitude of ymag is used as the orthographic scale, so -2 and 2 both give 2.
      if (positive(std::abs(source.orthographic.ymag))) {
        camera->orthographicScale = std::abs(source.orthographic.ymag);
      }
      // An orthographic near plane may be 0, while the perspective one below must be positive.
      if (std::isfinite(source.orthographic.znear) && source.orthographic.znear >= 0.0) {
        camera->zNear = source.orthographic.znear;
      }
      // The far plane is accepted only beyond the near plane already chosen; otherwise the default
      // stays.
      if (positive(source.orthographic.zfar) && source.orthographic.zfar > camera->zNear) {
        camera->zFar = source.orthographic.zfar;
      }
    } else {
      if (positive(source.perspective.yfov)) {
        // yfov is converted from radians to degrees, e.g. 0.8 gives about 45.8.
        camera->fieldOfView = source.perspective.yfov * 180.0 / std::numbers::pi;
      }
      // The far plane falls back to a million times the near plane, but at least 1e6; e.g. zNear
      // 0.01 gives 1e6 and zNear 5000 gives 5e9.
      if (positive(source.perspective.znear)) {
        camera->zNear = source.perspective.znear;
      }
      // A missing far plane means an infinite projection; a far but finite plane stands in.
      camera->zFar = positive(source.perspective.zfar) && source.perspective.zfar > camera->zNear
                         ? source.perspective.zfar
                         : std::max(camera->zNear * 1.0e6, 1.0e6);
    }
    return camera;
  }

  std::shared_ptr<sg::Light> light(const tinygltf::Light& source) const {
    // Types other than "directional" and "spot", "point" included, give an omni light.
    sg::LightType type = sg::LightType::omni;
    if (source.type == "directional") {
      type = sg::LightType::directional;
    } else if (source.type == "spot") {
      type = sg::LightType::spot;
    }
    auto light = sg::Light::make(type);
    if (!source.name.empty()) {
      light->name = source.name;
    }
    // The colour is used only with three finite components; it is converted from linear to sRGB
    // with alpha 1.
    if (source.color.size() == 3 && allFinite(source.color)) {
      light->color = {srgbFromLinear(source.color[0]), srgbFromLinear(source.color[1]),
                      srgbFromLinear(source.color[2]), 1.0};
    }
    // A negative or non-finite intensity keeps the light's default; a valid one is scaled by 1000,
    // so 2 becomes 2000.
    if (std::isfinite(source.intensity) && source.intensity >= 0.0) {
      light->intensity = 1000.0 * source.intensity;
    }
    if (type == sg::LightType::spot) {
      // glTF cone angles are half-angles in radians, so 360/π both doubles and converts them; an
      // outer angle of π/4 gives 90.
      light->spotInnerAngle = source.spot.innerConeAngle * 360.0 / std::numbers::pi;
      light->spotOuterAngle = source.spot.outerConeAngle * 360.0 / std::numbers::pi;
    }
    return light;
  }

  // The source of an accessor's data with `semantic`, made once however many primitives (or
  // morph targets) read the accessor, so that they share its memory and its GPU buffer. Every
  // reader of it must have `vertexCount` vectors; `what` names the attribute in messages.
  std::shared_ptr<sg::GeometrySource> source(int accessor, GeometrySemantic semantic,
                                             std::size_t vertexCount, const std::string& what,
                                             int setIndex = 0) {
    // The check runs for every caller, cache hits included, so a shared accessor is checked
    // against each reader's own vertex count.
    accessors_.checkVertexAttribute(accessor, vertexCount, what, 1, 4);
    // operator[] inserts an empty entry on first use; std::map references stay valid, so filling
    // `shared` stores the source in the cache.
    std::shared_ptr<sg::GeometrySource>& shared = sources_[{accessor, semantic, setIndex}];
    if (!shared) {
      shared = accessors_.source(accessor, semantic, setIndex);
    }
    return shared;
  }

  // The element of a primitive's indices (its index accessor, or every vertex in order when it
  // has none) in its mode, made once for the primitives that share them. `where` names the
  // primitive in messages ("glTF mesh 2 primitive 0").
  std::shared_ptr<sg::GeometryElement> element(const tinygltf::Primitive& primitive,
                                               const std::string& where, std::size_t vertexCount) {
    // Elements are keyed by index accessor, mode and vertex count, so two primitives without
    // indices share an element only when they have the same vertex count.
    std::shared_ptr<sg::GeometryElement>& shared =
        elements_[{primitive.indices, primitive.mode, vertexCount}];
    if (shared) {
      return shared;
    }
    // Throws on the first index at or beyond the vertex count, naming the primitive, the index and
    // the accessor.
    const auto checkIndices = [&](std::span<const std::uint32_t> indices) {
      for (std::uint32_t index : indices) {
        if (index >= vertexCount) {
          throw GltfConversionError(where + " names vertex " + std::to_string(index) +
                                    " in its indices (accessor " +
                                    std::to_string(primitive.indices) + "), but it has " +
                                    std::to_string(vertexCount) + " vertices.");
        }
      }
    };
    // Triangle lists of 32-bit indices in the file's binary chunk are drawn from where they lie.
    if (primitive.indices >= 0 && primitive.mode == TINYGLTF_MODE_TRIANGLES) {
      // When the accessor cannot be read in place, the copying path below handles it. The in-place
      // element keeps bufferOwner() so the file's bytes outlive it, and it trims to whole
      // triangles, e.g. 10 indices to 9.
      if (const auto inPlace = accessors_.indicesInPlace(primitive.indices)) {
        checkIndices(*inPlace);
        shared = std::make_shared<sg::GeometryElement>(
            sg::PrimitiveType::triangles, accessors_.bufferOwner(),
            inPlace->first(inPlace->size() - inPlace->size() % 3));
        return shared;
      }
    }
    std::vector<std::uint32_t> indices;
    // Copied indices are range-checked before the mode rewrites them.
    if (primitive.indices >= 0) {
      indices = accessors_.indices(primitive.indices);
      checkIndices(indices);
    } else {
      // Without an index accessor every vertex is drawn in order, e.g. 6 vertices in TRIANGLES
      // mode make two triangles.
      indices.resize(vertexCount);
      for (std::size_t i = 0; i < vertexCount; ++i) {
        indices[i] = static_cast<std::uint32_t>(i);
      }
    }
    std::optional<Element> element = elementFor(primitive.mode, std::move(indices));
    // An unknown mode throws; the cache slot stays empty in that case.
    if (!element) {
      throw GltfConversionError(where + " has the unknown mode " + std::to_string(primitive.mode) +
                                ".");
    }
    shared = sg::GeometryElement::make(element->type, std::move(element->indices));
    return shared;
  }

  // The geometry of primitive `primitiveIndex` of mesh `meshIndex`, made once for every node
  // that shows the mesh; null for a primitive without positions. `where` names the primitive in
  // messages.
  std::shared_ptr<sg::Geometry> geometry(int meshIndex, std::size_t primitiveIndex,
                                         const std::string& where) {
    // Keyed by mesh and primitive, so every node that shows the mesh reuses one geometry.
    const auto key = std::pair{meshIndex, primitiveIndex};
    if (const auto found = geometries_.find(key); found != geometries_.end()) {
      return found->second;
    }
    const tinygltf::Mesh& mesh = model_.meshes[static_cast<std::size_t>(meshIndex)];
    const tinygltf::Primitive& primitive = mesh.primitives[primitiveIndex];
    // The slot is inserted before the POSITION check, so a primitive without positions caches
    // null, and later lookups return that null from the map.
    std::shared_ptr<sg::Geometry>& geometry = geometries_[key];
    const auto position = primitive.attributes.find("POSITION");
    if (position == primitive.attributes.end()) {
      return nullptr;
    }
    // The vertex count comes from the POSITION accessor; a count that cannot fit 32-bit indices
    // throws.
    const std::size_t vertexCount = accessors_.count(position->second);
    if (vertexCount > std::numeric_limits<std::uint32_t>::max()) {
      throw GltfConversionError(where + " has " + std::to_string(vertexCount) +
                                " vertices, more than can be indexed.");
    }
    const auto attribute = [&](const std::string& name) { return where + " attribute " + name; };
    std::vector<std::shared_ptr<sg::GeometrySource>> sources{
        source(position->second, GeometrySemantic::vertex, vertexCount, attribute("POSITION"))};
    // NORMAL, TANGENT, TEXCOORD_n, COLOR_n, JOINTS_0 and WEIGHTS_0 become sources after POSITION;
    // other attributes, JOINTS_1 included, are ignored.
    for (const auto& [name, accessor] : primitive.attributes) {
      if (name == "NORMAL") {
        sources.push_back(source(accessor, GeometrySemantic::normal, vertexCount, attribute(name)));
      } else if (name == "TANGENT") {
        sources.push_back(
            source(accessor, GeometrySemantic::tangent, vertexCount, attribute(name)));
      } else if (name.starts_with("TEXCOORD_")) {
        // The set number is parsed after the 9-character "TEXCOORD_" prefix, so TEXCOORD_1 gives
        // set 1.
        sources.push_back(source(accessor, GeometrySemantic::texcoord, vertexCount, attribute(name),
                                 std::atoi(name.c_str() + 9)));
      } else if (name.starts_with("COLOR_")) {
        // The set number is parsed after the 6-character "COLOR_" prefix.
        sources.push_back(source(accessor, GeometrySemantic::color, vertexCount, attribute(name),
                                 std::atoi(name.c_str() + 6)));
      } else if (name == "JOINTS_0") {
        sources.push_back(
            source(accessor, GeometrySemantic::boneIndices, vertexCount, attribute(name)));
      } else if (name == "WEIGHTS_0") {
        sources.push_back(
            source(accessor, GeometrySemantic::boneWeights, vertexCount, attribute(name)));
      }
    }
    std::shared_ptr<sg::GeometryElement> drawn = element(primitive, where, vertexCount);
    // These charges happen once per mesh primitive, when its geometry is first built, however many
    // nodes show it.
    budget_.charge(Measure::elements, 1);
    budget_.charge(Measure::triangles, sg::drawnTriangles(*drawn));
    geometry = sg::Geometry::make(sources, {std::move(drawn)});
    // The primitive's material index goes to the converter, so -1 gives the shared default
    // material.
    geometry->setMaterials({materials_.material(primitive.material)});
    if (!mesh.name.empty()) {
      geometry->name = mesh.name;
    }
    return geometry;
  }

  // The morph targets of a primitive with the weights of the node that shows it, or null when
  // it has none. `where` names the primitive in messages.
  std::shared_ptr<sg::Morpher> morpher(const tinygltf::Primitive& primitive,
                                       const std::string& where, std::size_t vertexCount,
                                       const std::vector<double>& weights) {
    // Node weights beyond the target count are ignored, and missing or non-finite weights count as
    // 0.
    if (primitive.targets.empty()) {
      return nullptr;
    }
    auto morpher = sg::Morpher::make();
    for (std::size_t t = 0; t < primitive.targets.size(); ++t) {
      std::vector<std::shared_ptr<sg::GeometrySource>> deltas;
      for (const auto& [name, accessor] : primitive.targets[t]) {
        const std::string what = where + " morph target " + std::to_string(t) + " " + name;
        if (name == "POSITION") {
          // The POSITION delta always goes first among a target's sources; attributes other than
          // POSITION, NORMAL and TANGENT are not read.
          deltas.insert(deltas.begin(),
                        source(accessor, GeometrySemantic::vertex, vertexCount, what));
        } else if (name == "NORMAL") {
          deltas.push_back(source(accessor, GeometrySemantic::normal, vertexCount, what));
        } else if (name == "TANGENT") {
          deltas.push_back(source(accessor, GeometrySemantic::tangent, vertexCount, what));
        }
      }
      morpher->targets.push_back(sg::Geometry::make(std::move(deltas), {}));
    }
    morpher->weights.assign(primitive.targets.size(), 0.0);
    for (std::size_t i = 0; i < morpher->weights.size() && i < weights.size(); ++i) {
      morpher->weights[i] = std::isfinite(weights[i]) ? weights[i] : 0.0;
    }
    return morpher;
  }

  // The primitive's geometry with its morph targets added at `morpher`'s weights, which is what
  // a static picture shows; made once for all nodes that show the primitive at the same weights.
  // The floats it reads and writes are charged to the accessors' budget first.
  std::shared_ptr<sg::Geometry> atWeights(int meshIndex, std::size_t primitiveIndex,
                                          const std::shared_ptr<sg::Geometry>& base,
                                          const sg::Morpher& morpher) {
    // The key holds the full weight vector, so nodes with equal weights share one morphed copy and
    // nodes with different weights each get their own.
    std::shared_ptr<sg::Geometry>& morphed =
        morphedGeometries_[{meshIndex, primitiveIndex, morpher.weights}];
    if (!morphed) {
      // The computed floats are charged before the morphed geometry is made, so an over-budget
      // model is stopped before the work.
      accessors_.chargeComputed(sg::morphedGeometryFloats(*base, morpher), sizeof(float));
      morphed = sg::morphedGeometry(base, morpher);
    }
    return morphed;
  }

  void attachMesh(sg::Node& node, const tinygltf::Node& source) {
    const tinygltf::Mesh& mesh = model_.meshes[static_cast<std::size_t>(source.mesh)];
    // The node's weights override the mesh's default weights when the node lists any.
    const std::vector<double>& weights = source.weights.empty() ? mesh.weights : source.weights;
    struct Part {
      std::shared_ptr<sg::Geometry> geometry;
      std::shared_ptr<sg::Morpher> morpher;
      const tinygltf::Primitive* primitive;
      std::string where;
    };
    std::vector<Part> parts;
    for (std::size_t p = 0; p < mesh.primitives.size(); ++p) {
      checkProcessCancellation();
      const tinygltf::Primitive& primitive = mesh.primitives[p];
      const std::string where =
          "glTF mesh " + std::to_string(source.mesh) + " primitive " + std::to_string(p);
      // Primitives without positions get a null geometry and are skipped.
      if (auto geometry = this->geometry(source.mesh, p, where)) {
        auto morpher = this->morpher(primitive, where, geometry->vertexCount(), weights);
        if (morpher) {
          // The geometry at the node's weights replaces the base one, while the morpher is still
          // attached to the node.
          geometry = atWeights(source.mesh, p, geometry, *morpher);
        }
        parts.push_back({std::move(geometry), std::move(morpher), &primitive, where});
      }
    }
    // An entry is made even when no part has geometry, so attachSkin then finds an empty list.
    std::vector<GeometryNode>& geometryNodes = geometryNodes_[&node];
    // A single part is drawn by the glTF node itself. With several parts, each becomes a child
    // node charged to the budget; with none, nothing is attached.
    if (parts.size() == 1) {
      node.setGeometry(parts.front().geometry);
      node.setMorpher(parts.front().morpher);
      geometryNodes.push_back({&node, parts.front().primitive, parts.front().where});
      return;
    }
    for (Part& part : parts) {
      budget_.charge(Measure::nodes, 1);
      auto child = sg::Node::make(part.geometry);
      child->setMorpher(part.morpher);
      node.addChild(child);
      geometryNodes.push_back({child.get(), part.primitive, part.where});
    }
  }

  // Only nodes that were built and have a non-negative skin index are passed in, so only the upper
  // bound needs checking here.
  void attachSkin(int index) {
    const tinygltf::Node& source = model_.nodes[static_cast<std::size_t>(index)];
    if (static_cast<std::size_t>(source.skin) >= model_.skins.size()) {
      return;
    }
    const tinygltf::Skin& skin = model_.skins[static_cast<std::size_t>(source.skin)];
    // Gives null for out-of-range joints and for nodes not built from the roots.
    const auto nodeAt = [&](int i) -> std::shared_ptr<sg::Node> {
      return i >= 0 && static_cast<std::size_t>(i) < nodes_.size()
                 ? nodes_[static_cast<std::size_t>(i)]
                 : nullptr;
    };
    auto skinner = sg::Skinner::make();
    // Only joints that have a scene node become bones.
    for (int joint : skin.joints) {
      if (auto bone = nodeAt(joint)) {
        skinner->bones.push_back(bone);
      }
    }
    std::shared_ptr<sg::Node> skeleton = nodeAt(skin.skeleton);
    if (!skeleton && !skin.joints.empty()) {
      // Without a declared skeleton root, the topmost joint stands for it: the first joint that
      // no other joint contains.
      for (int joint : skin.joints) {
        auto candidate = nodeAt(joint);
        if (!candidate) {
          continue;
        }
        // A candidate is inner when it descends from another listed joint. The first joint that is
        // not inner becomes the skeleton; if every joint is inner, none is set.
        const bool inner = std::any_of(skin.joints.begin(), skin.joints.end(), [&](int other) {
          auto outer = nodeAt(other);
          return outer && outer != candidate && candidate->isDescendantOf(*outer);
        });
        if (!inner) {
          skeleton = candidate;
          break;
        }
      }
    }
    skinner->setSkeleton(skeleton);
    // Inverse bind matrices are used only when the accessor has 16 components, and only whole
    // matrices are taken, so a trailing partial one is dropped.
    if (skin.inverseBindMatrices >= 0) {
      const std::vector<float> matrices = accessors_.floats(skin.inverseBindMatrices);
      if (accessors_.components(skin.inverseBindMatrices) == 16) {
        for (std::size_t m = 0; m + 16 <= matrices.size(); m += 16) {
          glm::dmat4 matrix;
          for (int i = 0; i < 16; ++i) {
            // These are column-major floats placed as [column][row], as in applyTransform.
            matrix[i / 4][i % 4] = matrices[m + static_cast<std::size_t>(i)];
          }
          skinner->boneInverseBindTransforms.push_back(matrix);
        }
      }
    }

    // The rest pose: each joint's world transform times its inverse bind matrix (the identity
    // where the skin gives none). The skinned mesh node's own transform does not place the
    // mesh; the skin does.
    std::vector<glm::dmat4> jointMatrices;
    // The matrices follow skin.joints one to one: a missing joint uses the identity world
    // transform, and a joint beyond the inverse bind list uses its world transform alone.
    for (std::size_t j = 0; j < skin.joints.size(); ++j) {
      const std::shared_ptr<sg::Node> joint = nodeAt(skin.joints[j]);
      const glm::dmat4 world = joint ? joint->worldTransform() : glm::dmat4(1.0);
      jointMatrices.push_back(j < skinner->boneInverseBindTransforms.size()
                                  ? world * skinner->boneInverseBindTransforms[j]
                                  : world);
    }
    // Each scene node drawing this glTF node's mesh gets the skinner, and its geometry is replaced
    // by the skinned result. The influences are checked against the primitive's vertex count and
    // the skin's joint count.
    for (const GeometryNode& geometryNode :
         geometryNodes_[nodes_[static_cast<std::size_t>(index)].get()]) {
      sg::Node& drawn = *geometryNode.node;
      drawn.setSkinner(skinner);
      const sg::SkinInfluences influences = gltfSkinInfluences(
          accessors_, *geometryNode.primitive, geometryNode.where, drawn.geometry()->vertexCount(),
          skin.joints.size(),
          "skin " + std::to_string(source.skin) + " of glTF node " + std::to_string(index));
      // The skinned geometry is baked with the drawn node's world transform as input.
      drawn.setGeometry(
          sg::skinnedGeometry(drawn.geometry(), influences, jointMatrices, drawn.worldTransform()));
    }
  }

  void registerAnimations() {
    for (std::size_t a = 0; a < model_.animations.size(); ++a) {
      const tinygltf::Animation& animation = model_.animations[a];
      // The duration is the largest finite key time over all samplers' input accessors, e.g.
      // inputs [0, 1.5] and [0, 2] give 2; it stays 0 when there are none.
      double duration = 0.0;
      for (const tinygltf::AnimationSampler& sampler : animation.samplers) {
        if (sampler.input < 0) {
          continue;
        }
        for (float time : accessors_.floats(sampler.input)) {
          if (std::isfinite(time)) {
            duration = std::max(duration, static_cast<double>(time));
          }
        }
      }
      // An unnamed animation is keyed by its position, e.g. "animation3".
      const std::string key =
          animation.name.empty() ? "animation" + std::to_string(a) : animation.name;
      // The animation is registered once, on the first channel whose target node was built; later
      // channels add nothing.
      for (const tinygltf::AnimationChannel& channel : animation.channels) {
        if (channel.target_node >= 0 &&
            static_cast<std::size_t>(channel.target_node) < nodes_.size() &&
            nodes_[static_cast<std::size_t>(channel.target_node)]) {
          nodes_[static_cast<std::size_t>(channel.target_node)]->addAnimation(key, duration);
          break;
        }
      }
    }
  }

  const tinygltf::Model& model_;
  const nlohmann::json& manifest_;
  GltfAccessorReader accessors_;
  GltfMaterialConverter materials_;
  memory::WorkBudget& budget_;
  // Indexed by glTF node index; null for nodes that are not reached from the roots.
  std::vector<std::shared_ptr<sg::Node>> nodes_;
  // What primitives share: sources by accessor, semantic and set; elements by index accessor,
  // mode and vertex count; geometries by mesh and primitive.
  std::map<std::tuple<int, GeometrySemantic, int>, std::shared_ptr<sg::GeometrySource>> sources_;
  std::map<std::tuple<int, int, std::size_t>, std::shared_ptr<sg::GeometryElement>> elements_;
  std::map<std::pair<int, std::size_t>, std::shared_ptr<sg::Geometry>> geometries_;
  // Geometries at a node's morph weights, by mesh, primitive and weights.
  std::map<std::tuple<int, std::size_t, std::vector<double>>, std::shared_ptr<sg::Geometry>>
      morphedGeometries_;
  // The nodes that draw a glTF node's mesh, each with the primitive it draws.
  struct GeometryNode {
    sg::Node* node;
    const tinygltf::Primitive* primitive;
    std::string where;  // the primitive, as messages name it
  };
  // Keyed by the scene node made for a glTF node, so attachSkin finds the nodes that draw that
  // node's mesh.
  std::map<sg::Node*, std::vector<GeometryNode>> geometryNodes_;
};

}  // namespace

// Builds a fresh SceneBuilder per call, so no cache is shared between conversions.
std::shared_ptr<sg::Scene> convertGltfScene(
    const tinygltf::Model& model, const nlohmann::json& manifest,
    const std::filesystem::path& resourceFolder, std::uint64_t geometryBudgetBytes,
    std::vector<std::shared_ptr<image::TextureImage>> images, memory::WorkBudget& budget,
    GltfBufferBytes bufferBytes) {
  return SceneBuilder(model, manifest, resourceFolder, geometryBudgetBytes, std::move(images),
                      budget, std::move(bufferBytes))
      .build();
}

}  // namespace orvanel::import::gltf::detail
