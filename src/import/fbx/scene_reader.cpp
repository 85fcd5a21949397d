/*
 * Turns a parsed FBX record tree into a Scene. An ObjectGraph indexes the objects and connections,
 * and SceneReader::read runs fixed passes over it. Settings come first, giving the axis conversion
 * and the creator. Next, each recognised object becomes one element of a typed list, with typed_
 * recording the list and index. Later passes resolve connections by object id through typed_ into
 * index links. The last pass converts geometry to the target axes, computes node matrices and,
 * when asked, evaluates skinning. Each pass reads what the earlier passes built.
 */
#include "import/fbx/scene_reader.h"

#include "import/fbx/animation_reader.h"
#include "import/fbx/fbx_load_error.h"
#include "import/fbx/material_reader.h"
#include "import/fbx/mesh_processing.h"
#include "import/fbx/mesh_reader.h"
#include "import/fbx/node_transforms.h"
#include "import/fbx/object_graph.h"
#include "import/fbx/skinning.h"
#include "platform/process/process_cancellation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace orvanel::import::fbx::detail {

namespace {

// Says which typed scene list an object went into. Objects the reader does not recognise stay
// none, and every connection pass skips them.
enum class Kind {
  none,
  node,
  mesh,
  light,
  camera,
  bone,
  material,
  texture,
  video,
  skin,
  cluster,
  blend,
  channel,
  shape,
  cache,
  stack,
  layer,
  curveNode,
  curve
};

// One entry per graph object, in the graph's order: the kind plus the index into the matching
// scene vector.
struct Typed {
  Kind kind = Kind::none;
  std::size_t index = 0;
};

// Frames per second, indexed by TimeMode. readSettings never reads entry 14: for that mode it
// takes the rate from CustomFrameRate.
constexpr double kFramesPerSecondByTimeMode[] = {24.0, 120.0, 100.0, 60.0,  50.0,  48.0,   30.0,
                                                 30.0, 29.97, 29.97, 25.0,  24.0,  1000.0, 23.976,
                                                 0.0,  96.0,  72.0,  59.94, 119.88};

// Axis index 0 is X and 1 is Y; any other index falls to Z. Only a sign below zero gives the
// negative axis, so a sign of 0 counts as positive.
CoordinateAxis axisFrom(std::int64_t axis, std::int64_t sign) {
  const bool negative = sign < 0;
  switch (axis) {
    case 0:
      return negative ? CoordinateAxis::negativeX : CoordinateAxis::positiveX;
    case 1:
      return negative ? CoordinateAxis::negativeY : CoordinateAxis::positiveY;
    default:
      return negative ? CoordinateAxis::negativeZ : CoordinateAxis::positiveZ;
  }
}

glm::dvec3 axisVector(CoordinateAxis axis) {
  switch (axis) {
    case CoordinateAxis::positiveX:
      return {1, 0, 0};
    case CoordinateAxis::negativeX:
      return {-1, 0, 0};
    case CoordinateAxis::positiveY:
      return {0, 1, 0};
    case CoordinateAxis::negativeY:
      return {0, -1, 0};
    case CoordinateAxis::positiveZ:
      return {0, 0, 1};
    case CoordinateAxis::negativeZ:
      return {0, 0, -1};
  }
  // Reached only for a value outside the enum.
  return {0, 0, 0};
}

glm::dmat4 conversionFor(const CoordinateAxes& axes) {
  // Rows are the file's right, up and front directions: they map onto +X, +Y and +Z.
  const glm::dvec3 right = axisVector(axes.right);
  const glm::dvec3 up = axisVector(axes.up);
  const glm::dvec3 front = axisVector(axes.front);
  glm::dmat4 conversion(1.0);
  // GLM indexes [column][row], so row 0 holds the file's right vector, row 1 up and row 2 front.
  // For right +X, up +Z, front -Y, the point (0,0,1) maps to (0,1,0) and (0,-1,0) maps to (0,0,1).
  for (int j = 0; j < 3; ++j) {
    conversion[j][0] = right[j];
    conversion[j][1] = up[j];
    conversion[j][2] = front[j];
  }
  return conversion;
}

// Reads a child's first value as 16 numbers in column-major order: values 0..3 form the first
// column. A missing child, an empty value list or any other count yields identity.
glm::dmat4 matrixOf(const Record& record, std::string_view name) {
  const Record* child = record.child(name);
  if (!child || child->values.empty()) {
    return glm::dmat4(1.0);
  }
  const std::vector<double> values = child->values.front().realArray();
  if (values.size() != 16) {
    return glm::dmat4(1.0);
  }
  glm::dmat4 matrix;
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      matrix[column][row] = values[static_cast<std::size_t>(column * 4 + row)];
    }
  }
  return matrix;
}

// Holds the state of one load. read moves scene_ out, so an instance serves a single read.
class SceneReader {
 public:
  SceneReader(const Record& document, std::uint32_t version, bool ascii, const LoadOptions& options)
      : document_(document), graph_(document), options_(options) {
    scene_.settings.version = version;
    scene_.settings.ascii = ascii;
  }

  // The order matters. createElements needs the creator and readCluster needs the axis conversion,
  // so readSettings runs first. connectNodes fills nodeIds_, which the attribute pass uses. finish
  // converts the meshes that the earlier passes wired up.
  Scene read() {
    readSettings();
    createElements();
    shareVideoContent();
    connectNodes();
    connectAttributesAndMaterials();
    connectDeformers();
    connectTextures();
    connectAnimation();
    finish();
    return std::move(scene_);
  }

 private:
  void readSettings() {
    SceneSettings& settings = scene_.settings;
    // The creator comes from the header extension when it has a text value. The top-level Creator
    // record is used only when that leaves it empty.
    if (const Record* header = document_.child("FBXHeaderExtension")) {
      if (const Record* creator = header->child("Creator");
          creator && !creator->values.empty() && creator->values[0].isText()) {
        settings.creator = creator->values[0].text;
      }
    }
    if (const Record* creator = document_.child("Creator"); settings.creator.empty() && creator &&
                                                            !creator->values.empty() &&
                                                            creator->values[0].isText()) {
      settings.creator = creator->values[0].text;
    }
    const PropertySet& global = *graph_.globalSettings();
    // The fallbacks 1, 2 and 0 describe Y up, Z front and X right, which matches the default
    // CoordinateAxes.
    const std::int64_t upAxis = global.integer("UpAxis", 1);
    const std::int64_t frontAxis = global.integer("FrontAxis", 2);
    const std::int64_t coordAxis = global.integer("CoordAxis", 0);
    // The three indices must lie in 0..2 and differ. For example, UpAxis 2, FrontAxis 1 and
    // CoordAxis 0 pass. UpAxis 1 with FrontAxis 1 fails, which keeps the default axes and so an
    // identity conversion.
    const bool valid = upAxis >= 0 && upAxis <= 2 && frontAxis >= 0 && frontAxis <= 2 &&
                       coordAxis >= 0 && coordAxis <= 2 && upAxis != frontAxis &&
                       upAxis != coordAxis && frontAxis != coordAxis;
    if (valid) {
      settings.originalAxes.right = axisFrom(coordAxis, global.integer("CoordAxisSign", 1));
      settings.originalAxes.up = axisFrom(upAxis, global.integer("UpAxisSign", 1));
      settings.originalAxes.front = axisFrom(frontAxis, global.integer("FrontAxisSign", 1));
    } else {
      scene_.warnings.push_back("The file's axis settings are inconsistent; Y-up is assumed.");
    }
    settings.axisConversion = conversionFor(settings.originalAxes);
    // UnitScaleFactor is in centimetres: 2.54 gives 0.0254 m, and the default of 1 gives 0.01.
    settings.unitMeters = global.number("UnitScaleFactor", 1.0) * 0.01;
    settings.timeMode = static_cast<int>(global.integer("TimeMode", 0));
    constexpr int modeCount = static_cast<int>(std::size(kFramesPerSecondByTimeMode));
    // Mode 14 reads CustomFrameRate, falling back to 0 when it is missing. A mode outside the
    // table gives 24.
    if (settings.timeMode == 14) {
      settings.framesPerSecond = global.number("CustomFrameRate", 0.0);
    } else if (settings.timeMode >= 0 && settings.timeMode < modeCount) {
      settings.framesPerSecond = kFramesPerSecondByTimeMode[settings.timeMode];
    } else {
      settings.framesPerSecond = 24.0;
    }
    // A non-finite custom rate becomes 0.
    if (!std::isfinite(settings.framesPerSecond)) {
      settings.framesPerSecond = 0.0;
    }
  }

  // Creates a default element carrying the object's id and name, and records it in typed_. The
  // index is returned because a later push_back can invalidate references, so callers index the
  // list again.
  template <typename T>
  std::size_t add(std::vector<T>& list, const Object& object, Kind kind, std::size_t objectIndex) {
    T element;
    element.elementId = object.elementId;
    element.name = object.name;
    list.push_back(std::move(element));
    typed_[objectIndex] = {kind, list.size() - 1};
    return list.size() - 1;
  }

  void createElements() {
    const std::vector<Object>& objects = graph_.objects();
    // Element ids are 32-bit and the root takes one extra, so an object count at the uint32
    // maximum is rejected as corrupt.
    if (objects.size() >= std::numeric_limits<std::uint32_t>::max()) {
      throw LoadError("Corrupted FBX file: too many objects.");
    }
    scene_.elementCount = objects.size() + 1;
    // One entry per object, each Kind::none until that object is classified.
    typed_.assign(objects.size(), Typed{});
    Node root;
    root.elementId = 0;
    root.isRoot = true;
    scene_.nodes.push_back(root);
    scene_.rootNode = 0;
    // Depends on readSettings having filled in the creator.
    const bool blenderPbr = options_.useBlenderPbrMaterial &&
                            scene_.settings.creator.find("Blender") != std::string::npos;
    for (std::size_t i = 0; i < objects.size(); ++i) {
      checkProcessCancellation();
      const Object& object = objects[i];
      const std::string& type = object.recordName;
      const std::string& sub = object.subClass;
      // Model nodes follow the root, so a node's index is 1 plus the number of earlier Model
      // records. Record and subclass pairs not listed here stay untyped.
      if (type == "Model") {
        if (options_.budget != nullptr) {
          options_.budget->charge(memory::WorkBudget::Measure::nodes, 1);
        }
        const std::size_t index = add(scene_.nodes, object, Kind::node, i);
        readNodeTransform(scene_.nodes[index], object.properties);
      } else if (type == "Geometry" && sub == "Mesh") {
        // readMesh returns a new Mesh, so its id and name are set afterwards.
        Mesh mesh = readMesh(*object.record, scene_.warnings, options_.budget);
        mesh.elementId = object.elementId;
        mesh.name = object.name;
        scene_.meshes.push_back(std::move(mesh));
        typed_[i] = {Kind::mesh, scene_.meshes.size() - 1};
      } else if (type == "Geometry" && sub == "Shape") {
        const std::size_t index = add(scene_.blendShapes, object, Kind::shape, i);
        readShape(scene_.blendShapes[index], *object.record);
      } else if (type == "NodeAttribute" && sub == "Light") {
        const std::size_t index = add(scene_.lights, object, Kind::light, i);
        readLight(scene_.lights[index], object.properties);
      } else if (type == "NodeAttribute" && sub == "Camera") {
        const std::size_t index = add(scene_.cameras, object, Kind::camera, i);
        readCamera(scene_.cameras[index], object.properties);
      } else if (type == "NodeAttribute" && (sub == "LimbNode" || sub == "Limb" || sub == "Root")) {
        const std::size_t index = add(scene_.bones, object, Kind::bone, i);
        scene_.bones[index].length = object.properties.number("Size", 1.0);
      } else if (type == "Material") {
        scene_.materials.push_back(readMaterial(object, blenderPbr));
        typed_[i] = {Kind::material, scene_.materials.size() - 1};
      } else if (type == "Texture" || type == "LayeredTexture" || type == "ProceduralTexture") {
        scene_.textures.push_back(readTexture(object));
        typed_[i] = {Kind::texture, scene_.textures.size() - 1};
      } else if (type == "Video") {
        scene_.videos.push_back(readVideo(object));
        typed_[i] = {Kind::video, scene_.videos.size() - 1};
      } else if (type == "Deformer" && sub == "Skin") {
        add(scene_.skinDeformers, object, Kind::skin, i);
      } else if (type == "Deformer" && sub == "Cluster") {
        const std::size_t index = add(scene_.skinClusters, object, Kind::cluster, i);
        readCluster(scene_.skinClusters[index], *object.record);
      } else if (type == "Deformer" && sub == "BlendShape") {
        add(scene_.blendDeformers, object, Kind::blend, i);
      } else if (type == "Deformer" && sub == "BlendShapeChannel") {
        const std::size_t index = add(scene_.blendChannels, object, Kind::channel, i);
        // DeformPercent is 0..100: 50 becomes 0.5.
        scene_.blendChannels[index].weight = object.properties.number("DeformPercent", 0.0) / 100.0;
      } else if (type == "Deformer" && sub == "VertexCacheDeformer") {
        add(scene_.cacheDeformers, object, Kind::cache, i);
      } else if (type == "AnimationStack") {
        add(scene_.animStacks, object, Kind::stack, i);
      } else if (type == "AnimationLayer") {
        const std::size_t index = add(scene_.animLayers, object, Kind::layer, i);
        // Weight is a percentage, so a missing weight (100) gives 1.0, which fully replaces values
        // in evaluateScene.
        scene_.animLayers[index].weight = object.properties.number("Weight", 100.0) / 100.0;
      } else if (type == "AnimationCurveNode") {
        const std::size_t index = add(scene_.animCurveNodes, object, Kind::curveNode, i);
        readCurveNodeDefaults(scene_.animCurveNodes[index], object.properties);
      } else if (type == "AnimationCurve") {
        scene_.animCurves.push_back(readAnimCurve(object));
        typed_[i] = {Kind::curve, scene_.animCurves.size() - 1};
      }
    }
  }

  // Each value comes from the object, else from its class template, else from the identity default
  // given here.
  static void readNodeTransform(Node& node, const PropertySet& p) {
    TransformProperties& t = node.transform;
    t.translation = p.vector("Lcl Translation", glm::dvec3(0.0));
    t.rotation = p.vector("Lcl Rotation", glm::dvec3(0.0));
    t.scaling = p.vector("Lcl Scaling", glm::dvec3(1.0));
    t.rotationOffset = p.vector("RotationOffset", glm::dvec3(0.0));
    t.rotationPivot = p.vector("RotationPivot", glm::dvec3(0.0));
    t.scalingOffset = p.vector("ScalingOffset", glm::dvec3(0.0));
    t.scalingPivot = p.vector("ScalingPivot", glm::dvec3(0.0));
    t.preRotation = p.vector("PreRotation", glm::dvec3(0.0));
    t.postRotation = p.vector("PostRotation", glm::dvec3(0.0));
    t.geometricTranslation = p.vector("GeometricTranslation", glm::dvec3(0.0));
    t.geometricRotation = p.vector("GeometricRotation", glm::dvec3(0.0));
    t.geometricScaling = p.vector("GeometricScaling", glm::dvec3(1.0));
    const std::int64_t order = p.integer("RotationOrder", 0);
    // Orders outside 0..6 become xyz.
    t.rotationOrder =
        order >= 0 && order <= 6 ? static_cast<RotationOrder>(order) : RotationOrder::xyz;
    const std::int64_t inherit = p.integer("InheritType", 1);
    // InheritType 2 ignores the parent's scale and 0 is componentwise. Every other value,
    // including the default 1, is normal.
    t.inheritMode = inherit == 2   ? InheritMode::ignoreParentScale
                    : inherit == 0 ? InheritMode::componentwiseScale
                                   : InheritMode::normal;
    t.visibility = p.number("Visibility", 1.0);
  }

  static void readShape(BlendShape& shape, const Record& record) {
    const Record* indexes = record.child("Indexes");
    const Record* vertices = record.child("Vertices");
    if (!indexes || !vertices || indexes->values.empty() || vertices->values.empty()) {
      return;
    }
    const std::vector<std::int64_t> indices = indexes->values[0].integerArray();
    const std::vector<double> offsets = vertices->values[0].realArray();
    // Index i pairs with offsets 3i..3i+2, and the shorter array bounds the count: 4 indices and 9
    // offsets give 3 entries.
    const std::size_t count = std::min(indices.size(), offsets.size() / 3);
    for (std::size_t i = 0; i < count; ++i) {
      // Skipping the index and its offset together keeps vertices and offsets the same length.
      if (indices[i] < 0 || indices[i] > std::numeric_limits<std::uint32_t>::max()) {
        continue;
      }
      shape.vertices.push_back(static_cast<std::uint32_t>(indices[i]));
      shape.offsets.emplace_back(offsets[3 * i], offsets[3 * i + 1], offsets[3 * i + 2]);
    }
  }

  static void readLight(Light& light, const PropertySet& p) {
    const std::int64_t type = p.integer("LightType", 0);
    light.type = type >= 0 && type <= 4 ? static_cast<LightType>(type) : LightType::point;
    light.color = p.vector("Color", glm::dvec3(1.0));
    // Intensity is a percentage, so the default of 100 gives 1.0.
    light.intensity = p.number("Intensity", 100.0) / 100.0;
    light.innerAngle = p.number("InnerAngle", 0.0);
    light.outerAngle = p.number("OuterAngle", 45.0);
  }

  static void readCamera(Camera& camera, const PropertySet& p) {
    // CameraProjectionType wins over ProjectionType. A value of 1 means orthographic.
    camera.orthographic = p.integer("CameraProjectionType", p.integer("ProjectionType", 0)) == 1;
    // FieldOfViewY wins, then FieldOfView, then 40 degrees.
    camera.fieldOfViewY = p.number("FieldOfViewY", p.number("FieldOfView", 40.0));
    camera.nearPlane = p.number("NearPlane", 0.1);
    camera.farPlane = p.number("FarPlane", 1000.0);
  }

  void readCluster(SkinCluster& cluster, const Record& record) {
    const Record* indexes = record.child("Indexes");
    const Record* weights = record.child("Weights");
    if (indexes && weights && !indexes->values.empty() && !weights->values.empty()) {
      const std::vector<std::int64_t> indices = indexes->values[0].integerArray();
      const std::vector<double> values = weights->values[0].realArray();
      // Indices and weights pair by position, and the shorter array bounds the count.
      const std::size_t count = std::min(indices.size(), values.size());
      for (std::size_t i = 0; i < count; ++i) {
        const double weight = values[i];
        if (indices[i] < 0 || indices[i] > std::numeric_limits<std::uint32_t>::max()) {
          continue;
        }
        // Negative, zero and NaN weights contribute nothing and are dropped.
        if (options_.cleanSkinWeights && !(weight > 0.0)) {
          continue;
        }
        // Runs whatever cleanSkinWeights says: NaN and infinities are always dropped, while zero
        // and negative weights survive when cleaning is off.
        if (!std::isfinite(weight)) {
          continue;
        }
        cluster.vertices.push_back(static_cast<std::uint32_t>(indices[i]));
        cluster.weights.push_back(weight);
      }
    }
    // "Transform" already maps the mesh node into the bone's space at bind time (exporters
    // write it as the inverse of the bone's bind matrix "TransformLink" times the mesh node's).
    const glm::dmat4& c = scene_.settings.axisConversion;
    // Conjugating by the axis conversion expresses the file-axis matrix in the converted axes.
    // This relies on readSettings having set axisConversion before createElements.
    cluster.meshNodeToBone = c * matrixOf(record, "Transform") * glm::inverse(c);
  }

  static void readCurveNodeDefaults(AnimCurveNode& node, const PropertySet& p) {
    static constexpr const char* kComponents[] = {"d|X", "d|Y", "d|Z"};
    for (int i = 0; i < 3; ++i) {
      // These fall back to the class template, then to 0.
      node.defaults[i] = p.number(kComponents[i], 0.0);
    }
    // Only the object's own properties are scanned, in name order. Any other numeric d| entry
    // overwrites component 0, so when several exist the last in name order wins.
    for (const auto& [name, property] : p.own()) {
      if (name.rfind("d|", 0) == 0 && name != "d|X" && name != "d|Y" && name != "d|Z" &&
          !property.values.empty() && property.values[0].isNumber()) {
        node.defaults[0] = property.values[0].asReal();  // single-channel ("d|Visibility")
      }
    }
  }

  // Returns nullptr for any id that the graph's object list lacks.
  const Typed* typedOf(std::int64_t id) const {
    const std::optional<std::size_t> index = graph_.indexOf(id);
    return index ? &typed_[*index] : nullptr;
  }

  // Valid only after connectNodes has filled nodeIds_. The root's entry stays 0.
  std::int64_t idOfNode(std::size_t nodeIndex) const { return nodeIds_[nodeIndex]; }

  void connectNodes() {
    const std::vector<Object>& objects = graph_.objects();
    // Indexed like scene_.nodes. The root keeps id 0, which is the id the graph gives the implicit
    // root.
    nodeIds_.assign(scene_.nodes.size(), 0);
    for (std::size_t i = 0; i < objects.size(); ++i) {
      if (typed_[i].kind == Kind::node) {
        nodeIds_[typed_[i].index] = objects[i].id;
      }
    }
    // A node's parent is the first node (or the root) it is connected to.
    for (std::size_t n = 1; n < scene_.nodes.size(); ++n) {
      // Property connections are skipped, and so are connections back to the node itself. A node
      // with no qualifying destination keeps no parent here and is placed under the root below.
      for (const Connection& connection : graph_.destinationsOf(idOfNode(n))) {
        if (!connection.property.empty()) {
          continue;
        }
        if (connection.destination == 0) {
          scene_.nodes[n].parent = scene_.rootNode;
          break;
        }
        const Typed* target = typedOf(connection.destination);
        if (target && target->kind == Kind::node && target->index != n) {
          scene_.nodes[n].parent = target->index;
          break;
        }
      }
    }
    // Children in connection order.
    auto collectChildren = [&](std::size_t parent, std::int64_t id) {
      for (const Connection& connection : graph_.sourcesOf(id)) {
        const Typed* source = typedOf(connection.source);
        if (connection.property.empty() && source && source->kind == Kind::node &&
            scene_.nodes[source->index].parent == parent) {
          std::vector<std::size_t>& children = scene_.nodes[parent].children;
          if (std::find(children.begin(), children.end(), source->index) == children.end()) {
            children.push_back(source->index);
          }
        }
      }
    };
    collectChildren(scene_.rootNode, 0);
    for (std::size_t n = 1; n < scene_.nodes.size(); ++n) {
      collectChildren(n, idOfNode(n));
    }
    // Unconnected nodes, and nodes caught in a parent cycle, hang under the root.
    std::vector<bool> reachable(scene_.nodes.size(), false);
    auto markSubtree = [&](std::size_t start) {
      std::vector<std::size_t> stack{start};
      while (!stack.empty()) {
        const std::size_t n = stack.back();
        stack.pop_back();
        if (reachable[n]) {
          continue;
        }
        reachable[n] = true;
        for (std::size_t child : scene_.nodes[n].children) {
          stack.push_back(child);
        }
      }
    };
    markSubtree(scene_.rootNode);
    for (std::size_t n = 1; n < scene_.nodes.size(); ++n) {
      if (reachable[n]) {
        continue;
      }
      // The first unreachable node, say A, is removed from B's children and hung under the root.
      // markSubtree(A) then reaches B through A's children, so B keeps A as its parent and the
      // cycle is broken.
      Node& node = scene_.nodes[n];
      if (node.parent) {
        std::vector<std::size_t>& siblings = scene_.nodes[*node.parent].children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), n), siblings.end());
      }
      node.parent = scene_.rootNode;
      scene_.nodes[scene_.rootNode].children.push_back(n);
      markSubtree(n);
    }
  }

  void connectAttributesAndMaterials() {
    for (std::size_t n = 1; n < scene_.nodes.size(); ++n) {
      Node& node = scene_.nodes[n];
      // The first mesh, light, camera or bone connection wins. Materials are kept in connection
      // order. Property connections are ignored.
      for (const Connection& connection : graph_.sourcesOf(idOfNode(n))) {
        const Typed* source = typedOf(connection.source);
        if (!source || !connection.property.empty()) {
          continue;
        }
        switch (source->kind) {
          case Kind::mesh:
            if (!node.mesh) {
              node.mesh = source->index;
            }
            break;
          case Kind::light:
            if (!node.light) {
              node.light = source->index;
            }
            break;
          case Kind::camera:
            if (!node.camera) {
              node.camera = source->index;
            }
            break;
          case Kind::bone:
            if (!node.bone) {
              node.bone = source->index;
            }
            break;
          case Kind::material:
            node.materials.push_back(source->index);
            break;
          default:
            break;
        }
      }
      if (node.mesh) {
        Mesh& mesh = scene_.meshes[*node.mesh];
        // Nodes are scanned in index order, so the mesh takes the material list of its
        // lowest-index node.
        if (mesh.instances.empty()) {
          mesh.materials = node.materials;
        }
        mesh.instances.push_back(n);
      }
    }
  }

  void shareVideoContent() {
    // The lookup key is the absolute filename, or the relative one when the absolute filename is
    // empty.
    auto key = [](const Video& video) -> const std::string& {
      return video.absoluteFilename.empty() ? video.relativeFilename : video.absoluteFilename;
    };
    // The keys view strings inside scene_.videos, which this pass does not resize. emplace keeps
    // the first video holding content for each filename.
    std::unordered_map<std::string_view, std::size_t> holders;
    for (std::size_t v = 0; v < scene_.videos.size(); ++v) {
      const Video& video = scene_.videos[v];
      if (!video.content.empty() && !key(video).empty()) {
        holders.emplace(key(video), v);
      }
    }
    for (Video& video : scene_.videos) {
      // A video without embedded content points at a video that holds the content for the same
      // file.
      if (video.content.empty() && !key(video).empty()) {
        if (const auto it = holders.find(key(video)); it != holders.end()) {
          video.contentSource = it->second;
        }
      }
    }
  }

  template <typename Visit>
  void forEachSource(std::int64_t destinationId, Kind kind, Visit visit) {
    // Visits the sources of one kind in connection order, property connections included.
    for (const Connection& connection : graph_.sourcesOf(destinationId)) {
      const Typed* source = typedOf(connection.source);
      if (source && source->kind == kind) {
        visit(source->index, connection);
      }
    }
  }

  void connectDeformers() {
    const std::vector<Object>& objects = graph_.objects();
    for (std::size_t i = 0; i < objects.size(); ++i) {
      const std::int64_t id = objects[i].id;
      const Typed typed = typed_[i];
      switch (typed.kind) {
        case Kind::mesh: {
          Mesh& mesh = scene_.meshes[typed.index];
          forEachSource(id, Kind::skin,
                        [&](std::size_t s, const Connection&) { mesh.skinDeformers.push_back(s); });
          forEachSource(id, Kind::blend, [&](std::size_t s, const Connection&) {
            mesh.blendDeformers.push_back(s);
          });
          forEachSource(id, Kind::cache, [&](std::size_t s, const Connection&) {
            mesh.cacheDeformers.push_back(s);
          });
          break;
        }
        case Kind::skin:
          forEachSource(id, Kind::cluster, [&](std::size_t c, const Connection&) {
            scene_.skinDeformers[typed.index].clusters.push_back(c);
          });
          break;
        case Kind::cluster:
          forEachSource(id, Kind::node, [&](std::size_t n, const Connection&) {
            // The first node connected to the cluster becomes its bone.
            if (!scene_.skinClusters[typed.index].boneNode) {
              scene_.skinClusters[typed.index].boneNode = n;
            }
          });
          break;
        case Kind::blend:
          forEachSource(id, Kind::channel, [&](std::size_t c, const Connection&) {
            scene_.blendDeformers[typed.index].channels.push_back(c);
          });
          break;
        case Kind::channel:
          forEachSource(id, Kind::shape, [&](std::size_t s, const Connection&) {
            scene_.blendChannels[typed.index].shapes.push_back(s);
          });
          break;
        default:
          break;
      }
    }
  }

  void connectTextures() {
    // Uses the same rule as createElements, so reading a material and attaching its textures treat
    // it alike.
    const bool blenderPbr = options_.useBlenderPbrMaterial &&
                            scene_.settings.creator.find("Blender") != std::string::npos;
    const std::vector<Object>& objects = graph_.objects();
    for (std::size_t i = 0; i < objects.size(); ++i) {
      const std::int64_t id = objects[i].id;
      const Typed typed = typed_[i];
      if (typed.kind == Kind::material) {
        forEachSource(id, Kind::texture, [&](std::size_t t, const Connection& connection) {
          attachMaterialTexture(scene_.materials[typed.index], connection.property, t, blenderPbr);
        });
      } else if (typed.kind == Kind::texture) {
        Texture& texture = scene_.textures[typed.index];
        forEachSource(id, Kind::video, [&](std::size_t v, const Connection&) {
          // The first video wins.
          if (!texture.video) {
            texture.video = v;
          }
        });
        // A file texture lists itself. Other texture types collect the file textures connected to
        // them, in connection order.
        if (texture.type == TextureType::file) {
          texture.fileTextures.push_back(typed.index);
        } else {
          forEachSource(id, Kind::texture, [&](std::size_t t, const Connection&) {
            if (scene_.textures[t].type == TextureType::file) {
              texture.fileTextures.push_back(t);
            }
          });
        }
      }
    }
  }

  void connectAnimation() {
    const std::vector<Object>& objects = graph_.objects();
    for (std::size_t i = 0; i < objects.size(); ++i) {
      const std::int64_t id = objects[i].id;
      const Typed typed = typed_[i];
      if (typed.kind == Kind::stack) {
        forEachSource(id, Kind::layer, [&](std::size_t l, const Connection&) {
          scene_.animStacks[typed.index].layers.push_back(l);
        });
      } else if (typed.kind == Kind::layer) {
        forEachSource(id, Kind::curveNode, [&](std::size_t c, const Connection&) {
          scene_.animLayers[typed.index].curveNodes.push_back(c);
        });
      } else if (typed.kind == Kind::curveNode) {
        AnimCurveNode& node = scene_.animCurveNodes[typed.index];
        forEachSource(id, Kind::curve, [&](std::size_t c, const Connection& connection) {
          // d|Y maps to component 1 and d|Z to component 2. Everything else, including d|X, an
          // empty property or d|Visibility, maps to component 0. The first curve for each
          // component wins.
          int component = 0;
          if (connection.property == "d|Y") {
            component = 1;
          } else if (connection.property == "d|Z") {
            component = 2;
          }
          if (!node.curves[component]) {
            node.curves[component] = c;
          }
        });
        // Takes the first node destination that names a property. Curve nodes aimed at anything
        // else keep no target, and evaluateScene skips them.
        for (const Connection& connection : graph_.destinationsOf(id)) {
          const Typed* target = typedOf(connection.destination);
          if (target && target->kind == Kind::node && !connection.property.empty()) {
            node.targetNode = target->index;
            node.targetProperty = connection.property;
            break;
          }
        }
      }
    }
    // This runs in a separate loop because a stack without stated times falls back to its keys.
    // That needs every layer and curve-node link, and a stack may come before its layers in the
    // file.
    for (std::size_t i = 0; i < objects.size(); ++i) {
      if (typed_[i].kind == Kind::stack) {
        readStackTimes(scene_.animStacks[typed_[i].index], objects[i].properties);
      }
    }
  }

  void readStackTimes(AnimStack& stack, const PropertySet& p) {
    auto ticks = [&](std::string_view name) {
      // Property values are in ticks, turned into seconds by dividing by kTicksPerSecond.
      return static_cast<double>(p.integer(name, 0)) / kTicksPerSecond;
    };
    // Only times the stack sets itself count, with Local times winning over Reference times. If
    // only LocalStart is set, LocalStop still resolves through the template or to 0.
    if (p.findOwn("LocalStart") || p.findOwn("LocalStop")) {
      stack.timeBegin = ticks("LocalStart");
      stack.timeEnd = ticks("LocalStop");
      return;
    }
    if (p.findOwn("ReferenceStart") || p.findOwn("ReferenceStop")) {
      stack.timeBegin = ticks("ReferenceStart");
      stack.timeEnd = ticks("ReferenceStop");
      return;
    }
    // Without stated times the stack spans its keys.
    bool any = false;
    for (std::size_t layer : stack.layers) {
      for (std::size_t curveNode : scene_.animLayers[layer].curveNodes) {
        for (const std::optional<std::size_t>& curve : scene_.animCurveNodes[curveNode].curves) {
          if (!curve || scene_.animCurves[*curve].keyframes.empty()) {
            continue;
          }
          const std::vector<Keyframe>& keys = scene_.animCurves[*curve].keyframes;
          // Each curve's first and last keys are taken as its earliest and latest times. Curves
          // spanning 0..2 and 1..3 give 0..3, and a stack without keys stays at 0..0.
          stack.timeBegin = any ? std::min(stack.timeBegin, keys.front().time) : keys.front().time;
          stack.timeEnd = any ? std::max(stack.timeEnd, keys.back().time) : keys.back().time;
          any = true;
        }
      }
    }
  }

  void finish() {
    for (Mesh& mesh : scene_.meshes) {
      // Normals are generated after conversion, so they are built in the converted axes.
      convertMeshAxes(mesh, scene_.settings.axisConversion);
      if (options_.generateMissingNormals) {
        generateMissingNormals(mesh);
      }
    }
    // Offsets are displacements, so only the 3x3 part of the conversion is applied.
    const glm::dmat3 linear(scene_.settings.axisConversion);
    for (BlendShape& shape : scene_.blendShapes) {
      for (glm::dvec3& offset : shape.offsets) {
        offset = linear * offset;
      }
    }
    // Node matrices use the converted geometry and transforms. Skinning runs only when requested,
    // after the matrices exist.
    updateNodeTransforms(scene_);
    if (options_.evaluateSkinning) {
      applySkinning(scene_);
    }
  }

  const Record& document_;
  ObjectGraph graph_;
  LoadOptions options_;
  Scene scene_;
  std::vector<Typed> typed_;
  std::vector<std::int64_t> nodeIds_;
};

}  // namespace

Scene readScene(const Record& document, std::uint32_t version, bool ascii,
                const LoadOptions& options) {
  // The document is rejected only when it has neither record. Either one alone is enough to
  // attempt a load.
  if (!document.child("Objects") && !document.child("FBXHeaderExtension")) {
    throw LoadError("Not an FBX file: no FBX header or objects found.");
  }
  return SceneReader(document, version, ascii, options).read();
}

}  // namespace orvanel::import::fbx::detail
