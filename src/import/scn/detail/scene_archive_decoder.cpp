/*
 * Converts a keyed scene archive into SceneRecords: the node tree, the geometries, materials,
 * lights, cameras, morphers and skinners it refers to, and a list of the geometries it cannot
 * draw. Decoder walks the root node's children depth first on an explicit stack and decodes each
 * node's content as the node is entered. Geometries and materials are shared by property-list
 * object index, so an object referenced twice becomes one record. Skinners are collected during
 * the walk and resolved only after the whole tree is recorded, because their bones may name nodes
 * decoded later. Names, generated shapes and decoded buffers are charged to the ExpansionBudget,
 * and nodes one by one.
 */
#include "import/scn/detail/scene_archive_decoder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "import/scn/detail/archive_problem.h"
#include "import/scn/detail/geometry_data_decoding.h"
#include "platform/process/process_cancellation.h"
#include "platform/scene/euler_angles.h"

namespace orvanel::import::scn::detail {
namespace {

// Primitive shapes are generated, so their segment counts are kept to what a picture can show.
constexpr std::int64_t kMaximumShapeSegments = 512;
// Bytes charged per generated shape vertex (position, normal, texture coordinates, indices).
constexpr std::uint64_t kBytesPerShapeVertex = 48;
// decodeProperty clamps mapping channels into 0 to 7.
constexpr std::int64_t kMaximumMappingChannel = 7;

struct SemanticKey {
  const char* key;
  sg::GeometrySemantic semantic;
};

// Sources are decoded in this order, and each semantic's set index counts only its own sources.
constexpr SemanticKey kSemanticKeys[] = {
    {"kGeometrySourceSemanticVertex", sg::GeometrySemantic::vertex},
    {"kGeometrySourceSemanticNormal", sg::GeometrySemantic::normal},
    {"kGeometrySourceSemanticTangent", sg::GeometrySemantic::tangent},
    {"kGeometrySourceSemanticColor", sg::GeometrySemantic::color},
    {"kGeometrySourceSemanticTexcoord", sg::GeometrySemantic::texcoord},
    {"kGeometrySourceSemanticBoneWeights", sg::GeometrySemantic::boneWeights},
    {"kGeometrySourceSemanticBoneIndices", sg::GeometrySemantic::boneIndices},
};

struct ShapeClass {
  const char* className;
  ShapeKind kind;
  const char* prefix;
};

// The prefix is tried before the bare key, so a box's width comes from "boxwidth", then "width",
// then the default.
constexpr ShapeClass kShapeClasses[] = {
    {"SCNBox", ShapeKind::box, "box"},
    {"SCNSphere", ShapeKind::sphere, "sphere"},
    {"SCNCylinder", ShapeKind::cylinder, "cylinder"},
    {"SCNCone", ShapeKind::cone, "cone"},
    {"SCNCapsule", ShapeKind::capsule, "capsule"},
    {"SCNTube", ShapeKind::tube, "tube"},
    {"SCNTorus", ShapeKind::torus, "torus"},
    {"SCNPlane", ShapeKind::plane, "plane"},
    {"SCNPyramid", ShapeKind::pyramid, "pyramid"},
};

bool allFinite(std::span<const double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// About how many vertices the shape's mesh will have, charged to the work budget before it is
// built.
std::uint64_t estimatedVertexCount(const ShapeRecord& shape) {
  // Sphere example: 48 segments give 49 × 25 = 1225 vertices. A box with 5 chamfer segments gives
  // 6 × 12 × 12 = 864. Segment counts are clamped to 512 before this runs, so these products stay
  // far below 64-bit range.
  switch (shape.kind) {
    case ShapeKind::box:
      return 6 * static_cast<std::uint64_t>(2 * shape.chamferSegments + 2) *
             static_cast<std::uint64_t>(2 * shape.chamferSegments + 2);
    case ShapeKind::sphere:
      return static_cast<std::uint64_t>(shape.segments + 1) * (shape.segments / 2 + 1);
    case ShapeKind::torus:
      return static_cast<std::uint64_t>(shape.ringSegments + 1) * (shape.pipeSegments + 1);
    case ShapeKind::plane:
      return static_cast<std::uint64_t>(shape.widthSegments + 1) * (shape.heightSegments + 1);
    case ShapeKind::pyramid:
      return 16;
    case ShapeKind::cylinder:
    case ShapeKind::cone:
    case ShapeKind::capsule:
    case ShapeKind::tube:
      break;
  }
  // Round shapes with rings along their height, their caps and walls.
  const std::uint64_t rings =
      static_cast<std::uint64_t>(std::max(shape.heightSegments, 2 * shape.capSegments)) + 6;
  return 2 * static_cast<std::uint64_t>(shape.radialSegments + 1) * rings;
}

class Decoder {
 public:
  Decoder(const KeyedArchive& archive, ExpansionBudget& budget)
      : archive_(archive), list_(archive.list()), budget_(budget) {}

  // Meant to run once per Decoder, because it moves the records out.
  SceneRecords decode() {
    const std::size_t scene = archive_.root();
    records_.form = archive_.form();
    const auto rootNode = archive_.field(scene, "rootNode");
    // Without a dictionary root node nothing is decoded; the message names the root's class when
    // it has one.
    if (!rootNode || list_.type(*rootNode) != PlistType::dictionary) {
      const auto name = archive_.className(scene);
      throw ArchiveProblem("it holds no scene (its root object" +
                           (name ? " is a " + *name : std::string()) + " has no root node)");
    }
    // The up axis is kept only when three finite numbers are found; otherwise the records' default
    // stands.
    if (const auto up = values(archive_.field(scene, "upAxis"), 3)) {
      records_.upAxis = glm::dvec3((*up)[0], (*up)[1], (*up)[2]);
    }
    decodeNodeTree(*rootNode);
    // Runs after the tree walk, so every bone and skeleton node already has a record.
    resolveSkinners();
    return std::move(records_);
  }

 private:
  // ---- Values ---------------------------------------------------------------------------------

  double number(std::size_t object, std::string_view key, double fallback) const {
    // Non-finite numbers count as absent, so NaN or infinity falls back.
    const auto value = archive_.number(list_.lookup(object, key));
    return value && std::isfinite(*value) ? *value : fallback;
  }

  std::int64_t integer(std::size_t object, std::string_view key, std::int64_t fallback) const {
    return archive_.integer(list_.lookup(object, key)).value_or(fallback);
  }

  bool boolean(std::size_t object, std::string_view key, bool fallback) const {
    return archive_.boolean(list_.lookup(object, key)).value_or(fallback);
  }

  std::optional<std::string> name(std::size_t object, std::string_view key = "name") {
    auto text = archive_.string(list_.lookup(object, key));
    if (text) {
      // Names are charged at their length, since they are copied into the records.
      budget_.chargeBytes(text->size());
    }
    return text;
  }

  // `count` numbers stored as little-endian floats or doubles, or as an array of numbers; all
  // finite, else nothing.
  std::optional<std::vector<double>> values(std::optional<std::size_t> value,
                                            std::size_t count) const {
    if (!value) {
      return std::nullopt;
    }
    std::vector<double> result;
    // Data holding exactly four or eight bytes per number is read as floats or doubles; any other
    // length yields nothing.
    if (const auto data = archive_.bytes(value)) {
      if (data->size() == 4 * count) {
        for (float f : archive_.floats(value)) {
          result.push_back(f);
        }
      } else if (data->size() == 8 * count) {
        for (std::size_t i = 0; i < count; ++i) {
          std::uint64_t raw = 0;
          for (int b = 7; b >= 0; --b) {
            // Little-endian: the byte at offset 8i ends up least significant.
            raw = (raw << 8) | (*data)[8 * i + static_cast<std::size_t>(b)];
          }
          result.push_back(std::bit_cast<double>(raw));
        }
      }
    } else {
      // Array members are already followed. Each must be a real, or the whole value is rejected.
      const auto members = archive_.items(value);
      if (members.size() == count) {
        for (std::size_t member : members) {
          const auto n = list_.real(member);
          if (!n) {
            return std::nullopt;
          }
          result.push_back(*n);
        }
      }
    }
    // Catches lengths that matched neither form, as well as any NaN or infinity.
    if (result.size() != count || !allFinite(result)) {
      return std::nullopt;
    }
    return result;
  }

  std::optional<glm::dmat4> matrix(std::optional<std::size_t> value) const {
    const auto m = values(value, 16);
    if (!m) {
      return std::nullopt;
    }
    glm::dmat4 result(1.0);
    for (int column = 0; column < 4; ++column) {
      for (int row = 0; row < 4; ++row) {
        // Column-major: the 16 numbers run down each column, so numbers 12 to 14 land in column 3,
        // where a translation sits.
        result[column][row] = (*m)[static_cast<std::size_t>(4 * column + row)];
      }
    }
    return result;
  }

  // Numbers written as text, separated by spaces (NUL bytes end the text).
  static std::vector<double> textNumbers(std::span<const std::uint8_t> bytes) {
    std::vector<double> numbers;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // find returns npos when there is no NUL, and substr then keeps the whole text.
    text = text.substr(0, text.find('\0'));
    std::size_t position = 0;
    // At most four numbers are read, and text after the fourth is ignored.
    while (position < text.size() && numbers.size() < 4) {
      while (position < text.size() &&
             (text[position] == ' ' || text[position] == '\n' || text[position] == '\t')) {
        ++position;
      }
      if (position >= text.size()) {
        break;
      }
      double value = 0.0;
      const auto [end, error] =
          std::from_chars(text.data() + position, text.data() + text.size(), value);
      // One unreadable token discards every number, so "1 x 0" gives an empty result.
      if (error != std::errc() || !std::isfinite(value)) {
        return {};
      }
      numbers.push_back(value);
      position = static_cast<std::size_t>(end - text.data());
    }
    return numbers;
  }

  // A colour as an archived colour object (component text, RGB text or a white level), as
  // component floats, or as an array of numbers.
  std::optional<sg::Color> color(std::optional<std::size_t> value) const {
    const auto object = archive_.follow(value);
    if (!object) {
      return std::nullopt;
    }
    std::vector<double> rgba;
    // A dictionary with "NS.objects" is an archived array, so it is left to values below.
    if (list_.type(*object) == PlistType::dictionary && !list_.lookup(*object, "NS.objects")) {
      for (const char* key : {"NSComponents", "NSRGB"}) {
        if (const auto bytes = archive_.bytes(list_.lookup(*object, key))) {
          if (auto numbers = textNumbers(*bytes); numbers.size() >= 3) {
            rgba = std::move(numbers);
            break;
          }
        }
      }
      if (rgba.empty()) {
        for (const char* key : {"NSComponents", "NSWhite"}) {
          if (const auto bytes = archive_.bytes(list_.lookup(*object, key))) {
            // One number is a grey level and two are grey and alpha, so "0.5 0.25" becomes (0.5,
            // 0.5, 0.5, 0.25).
            if (auto numbers = textNumbers(*bytes); !numbers.empty() && numbers.size() <= 2) {
              rgba = {numbers[0], numbers[0], numbers[0], numbers.size() == 2 ? numbers[1] : 1.0};
              break;
            }
          }
        }
      }
    } else if (const auto text = list_.string(*object)) {
      rgba = textNumbers({reinterpret_cast<const std::uint8_t*>(text->data()), text->size()});
    } else if (auto four = values(object, 4)) {
      rgba = std::move(*four);
    } else if (auto three = values(object, 3)) {
      rgba = std::move(*three);
    }
    if (rgba.size() < 3 || !allFinite(rgba)) {
      return std::nullopt;
    }
    // Alpha defaults to 1 when only three components were found.
    return sg::Color{{rgba[0], rgba[1], rgba[2], rgba.size() > 3 ? rgba[3] : 1.0}};
  }

  // ---- Nodes ----------------------------------------------------------------------------------

  void decodeNodeTree(std::size_t rootNode) {
    struct Frame {
      std::size_t object;
      std::size_t record;
      std::vector<std::size_t> children;
      std::size_t next = 0;
    };
    // Holds only the nodes on the current path. A cycle is caught, while a node reached again
    // through another parent is decoded again as a separate record.
    std::unordered_set<std::size_t> onPath;
    std::vector<Frame> stack;
    const auto enter = [&](std::size_t object) -> std::size_t {
      if (!onPath.insert(object).second) {
        throw ArchiveProblem("its node tree refers back to one of its own ancestors (a cycle)");
      }
      // Charged before decoding, so a tree that repeats subtrees runs into the node limit.
      budget_.chargeNodes(1);
      // The index is taken before push_back. decodeNode relies on records_.nodes.size() still
      // equalling it when it queues a skinner.
      const std::size_t record = records_.nodes.size();
      records_.nodes.push_back(decodeNode(object));
      // emplace keeps the first record for an object decoded twice, and that is the record
      // skinners refer to.
      nodeRecords_.emplace(object, record);
      stack.push_back({object, record, archive_.items(list_.lookup(object, "childNodes"))});
      return record;
    };
    enter(rootNode);
    while (!stack.empty()) {
      // Checked once per step, so a huge or repeated tree can be stopped.
      checkProcessCancellation();
      Frame& frame = stack.back();
      if (frame.next == frame.children.size()) {
        onPath.erase(frame.object);
        stack.pop_back();
        continue;
      }
      // Both values are copied now because enter pushes onto stack, which may move the frame this
      // reference points to.
      const std::size_t child = frame.children[frame.next++];
      const std::size_t parentRecord = frame.record;
      // Children that are not dictionaries are skipped and get no record.
      if (list_.type(child) != PlistType::dictionary) {
        continue;
      }
      const std::size_t childRecord = enter(child);
      // Indexed rather than held by reference, because enter grows records_.nodes and can
      // reallocate it.
      records_.nodes[parentRecord].children.push_back(childRecord);
    }
  }

  NodeRecord decodeNode(std::size_t object) {
    NodeRecord node;
    node.name = name(object);
    node.transform = nodeTransform(object);
    node.hidden = boolean(object, "hidden", false);
    // Opacity is clamped to 0 to 1, and a missing or non-finite value gives 1.
    node.opacity = std::clamp(number(object, "opacity", 1.0), 0.0, 1.0);
    node.renderingOrder = integer(object, "renderingOrder", 0);
    node.categoryBitMask = static_cast<std::uint64_t>(integer(object, "categoryBitMask", 1));
    node.castsShadow = boolean(object, "castsShadow", true);
    if (const auto geometry = archive_.field(object, "geometry")) {
      node.geometry = decodeGeometry(*geometry);
    }
    if (const auto light = archive_.field(object, "light")) {
      node.light = decodeLight(*light);
    }
    if (const auto camera = archive_.field(object, "camera")) {
      node.camera = decodeCamera(*camera);
    }
    if (const auto skinner = archive_.field(object, "skinner")) {
      // records_.nodes.size() is the index this node is about to take; the skinner itself is read
      // after the tree.
      pendingSkinners_.emplace_back(records_.nodes.size(), *skinner);
    }
    if (const auto morpher = archive_.field(object, "morpher")) {
      node.morpher = decodeMorpher(*morpher);
    }
    node.animations = decodeAnimations(object);
    // A reference node gets a reference string even without a URL (then empty), and its length is
    // charged.
    if (archive_.className(object) == "SCNReferenceNode") {
      node.reference = referenceURL(archive_.field(object, "referenceURL")).value_or("");
      budget_.chargeBytes(node.reference->size());
    }
    return node;
  }

  glm::dmat4 nodeTransform(std::size_t object) const {
    // A full transform wins outright, and position, orientation and pivot are then not read.
    if (const auto full = matrix(archive_.field(object, "transform"))) {
      return *full;
    }
    glm::dvec3 position(0.0);
    glm::dquat orientation(1.0, 0.0, 0.0, 0.0);
    glm::dvec3 scale(1.0);
    if (const auto p = values(archive_.field(object, "position"), 3)) {
      position = {(*p)[0], (*p)[1], (*p)[2]};
    }
    if (const auto s = values(archive_.field(object, "scale"), 3)) {
      scale = {(*s)[0], (*s)[1], (*s)[2]};
    }
    const auto q = values(archive_.field(object, "orientation"), 4);
    const auto r = values(archive_.field(object, "rotation"), 4);
    const auto e = values(archive_.field(object, "eulerAngles"), 3);
    const auto nonZero = [](const std::vector<double>& v, std::size_t n) {
      return std::any_of(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n),
                         [](double x) { return x != 0.0; });
    };
    // An all-zero quaternion counts as missing, so rotation or Euler angles are tried next.
    if (q && nonZero(*q, 4)) {
      // Stored as x, y, z, w.
      orientation = glm::normalize(glm::dquat((*q)[3], (*q)[0], (*q)[1], (*q)[2]));
    } else if (r && nonZero(*r, 3) && (*r)[3] != 0.0) {
      // The rotation is an axis (x, y, z) with the angle w; it needs a non-zero axis and a
      // non-zero angle.
      orientation = glm::angleAxis((*r)[3], glm::normalize(glm::dvec3((*r)[0], (*r)[1], (*r)[2])));
    } else if (e) {
      orientation = sg::quaternionFromEulerAngles(glm::dvec3((*e)[0], (*e)[1], (*e)[2]));
    }
    // Applied to a point as scale, then rotation, then translation.
    glm::dmat4 transform = glm::translate(glm::dmat4(1.0), position) * glm::mat4_cast(orientation) *
                           glm::scale(glm::dmat4(1.0), scale);
    // A pivot moves the node's content before its own transform applies.
    if (const auto pivot = matrix(archive_.field(object, "pivot"))) {
      const glm::dmat4 inverse = glm::inverse(*pivot);
      // A singular pivot inverts to non-finite values and is then ignored.
      if (allFinite(std::span<const double>(&inverse[0][0], 16))) {
        transform = transform * inverse;
      }
    }
    return transform;
  }

  std::optional<std::string> referenceURL(std::optional<std::size_t> value) const {
    const auto object = archive_.follow(value);
    if (!object) {
      return std::nullopt;
    }
    if (auto text = list_.string(*object)) {
      return text;
    }
    // Otherwise the value is an archived URL object, and its relative string is used.
    return archive_.string(list_.lookup(*object, "NS.relative"));
  }

  std::vector<sg::NodeAnimation> decodeAnimations(std::size_t object) {
    std::vector<sg::NodeAnimation> animations;
    const auto entries = archive_.entries(list_.lookup(object, "animations"));
    std::vector<std::string> keys;
    // An explicit key list sets the order; keys that are not strings are dropped.
    for (std::size_t key : archive_.items(list_.lookup(object, "animation-keys"))) {
      if (auto text = list_.string(key)) {
        keys.push_back(std::move(*text));
      }
    }
    // Without such a list, the animations dictionary's own entry order is used.
    if (keys.empty()) {
      for (const auto& entry : entries) {
        keys.push_back(entry.first);
      }
    }
    for (const std::string& key : keys) {
      double duration = 0.0;
      // A key listed twice takes the duration of the first matching entry each time, and a key
      // with no entry gets 0.
      for (const auto& entry : entries) {
        if (entry.first == key) {
          duration = animationDuration(entry.second);
          break;
        }
      }
      // Charged per animation for its key copy plus the record itself.
      budget_.chargeBytes(key.size() + sizeof(sg::NodeAnimation));
      animations.push_back({key, duration});
    }
    return animations;
  }

  // The "duration" of an archived animation, or of the animation it wraps (one level).
  double animationDuration(std::size_t object) const {
    std::optional<std::size_t> current = object;
    // Two levels: the object and at most one wrapped animation, so deeper durations read as 0.
    for (int level = 0; level < 2 && current; ++level) {
      if (list_.type(*current) != PlistType::dictionary) {
        break;
      }
      // A direct "duration" key is tried first. A negative, zero or non-finite duration counts as
      // 0.
      if (const auto duration = archive_.number(list_.lookup(*current, "duration"))) {
        return std::isfinite(*duration) && *duration > 0.0 ? *duration : 0.0;
      }
      std::optional<std::size_t> inner = archive_.field(*current, "animation");
      // Falls back to scanning entries, which covers archived dictionaries that keep their keys
      // under NS.keys or NS.key.N.
      for (const auto& entry : archive_.entries(current)) {
        if (entry.first == "duration") {
          const auto duration = list_.real(entry.second);
          return duration && std::isfinite(*duration) && *duration > 0.0 ? *duration : 0.0;
        }
        if (entry.first == "animation") {
          inner = entry.second;
        }
      }
      current = inner;
    }
    return 0.0;
  }

  // ---- Content --------------------------------------------------------------------------------

  LightRecord decodeLight(std::size_t object) {
    LightRecord light;
    light.name = name(object);
    // A missing or unrecognised type is omni, and IES lights become spots.
    const auto type = archive_.string(list_.lookup(object, "type")).value_or("omni");
    if (type == "ambient") {
      light.type = sg::LightType::ambient;
    } else if (type == "directional") {
      light.type = sg::LightType::directional;
    } else if (type == "spot" || type == "IES") {
      light.type = sg::LightType::spot;
    } else {
      light.type = sg::LightType::omni;
    }
    // "color" is read first, and "scncolor" only when it is missing or unreadable.
    if (const auto c = color(archive_.field(object, "color"))) {
      light.color = *c;
    } else if (const auto sc = color(archive_.field(object, "scncolor"))) {
      light.color = *sc;
    }
    // Negative intensities become 0, and the default is 1000.
    light.intensity = std::max(0.0, number(object, "intensity", 1000.0));
    light.castsShadow = boolean(object, "castsShadow", false);
    light.spotInnerAngle = number(object, "spotInnerAngle", 0.0);
    light.spotOuterAngle = number(object, "spotOuterAngle", 45.0);
    return light;
  }

  CameraRecord decodeCamera(std::size_t object) {
    CameraRecord camera;
    camera.name = name(object);
    // The first key holding an angle strictly between 0 and 180 wins, and later keys are not read.
    for (const char* key : {"fieldOfView", "fov", "yFov"}) {
      const double fov = number(object, key, 0.0);
      if (fov > 0.0 && fov < 180.0) {
        camera.fieldOfView = fov;
        break;
      }
    }
    const double zNear = number(object, "zNear", camera.zNear);
    const double zFar = number(object, "zFar", camera.zFar);
    // Near and far are taken only as a valid pair, so zNear 0.1 with zFar 0.05 keeps both
    // defaults.
    if (zNear > 0.0 && zFar > zNear) {
      camera.zNear = zNear;
      camera.zFar = zFar;
    }
    camera.usesOrthographicProjection = boolean(object, "usesOrthographicProjection", false);
    const double scale = number(object, "orthographicScale", 1.0);
    camera.orthographicScale = scale > 0.0 ? scale : 1.0;
    return camera;
  }

  // Always returns a morpher, which is empty when the archive holds no targets or weights.
  std::optional<MorpherRecord> decodeMorpher(std::size_t object) {
    MorpherRecord morpher;
    for (std::size_t target : archive_.items(list_.lookup(object, "targets"))) {
      if (list_.type(target) == PlistType::dictionary) {
        // Targets go through decodeGeometry, so a target shared with a node's geometry becomes one
        // record.
        morpher.targets.push_back(decodeGeometry(target));
      }
    }
    const auto weights = list_.lookup(object, "weights");
    if (archive_.bytes(weights)) {
      for (float weight : archive_.floats(weights)) {
        // Non-finite weights become 0, and the weight count is not matched to the target count.
        morpher.weights.push_back(std::isfinite(weight) ? weight : 0.0);
      }
    } else {
      for (std::size_t weight : archive_.items(weights)) {
        const auto value = list_.real(weight);
        morpher.weights.push_back(value && std::isfinite(*value) ? *value : 0.0);
      }
    }
    // Eight bytes are charged per target index and per weight.
    budget_.chargeBytes(8 * (morpher.targets.size() + morpher.weights.size()));
    return morpher;
  }

  void resolveSkinners() {
    for (const auto& [nodeRecord, object] : pendingSkinners_) {
      if (list_.type(object) != PlistType::dictionary) {
        continue;
      }
      SkinnerRecord skinner;
      for (std::size_t bone : archive_.items(list_.lookup(object, "bones"))) {
        // Bones that name no decoded node are left out.
        if (auto found = nodeRecords_.find(bone); found != nodeRecords_.end()) {
          skinner.bones.push_back(found->second);
        }
      }
      if (const auto skeleton = archive_.field(object, "skeleton")) {
        if (auto found = nodeRecords_.find(*skeleton); found != nodeRecords_.end()) {
          skinner.skeleton = found->second;
        }
      }
      for (std::size_t transform :
           archive_.items(list_.lookup(object, "boneInverseBindTransforms"))) {
        // Unreadable transforms become identity, so this list keeps the archive's length.
        skinner.boneInverseBindTransforms.push_back(matrix(transform).value_or(glm::dmat4(1.0)));
      }
      // Charged at 8 bytes per bone and 128 per matrix of 16 doubles.
      budget_.chargeBytes(8 * skinner.bones.size() +
                          128 * skinner.boneInverseBindTransforms.size());
      records_.nodes[nodeRecord].skinner = std::move(skinner);
    }
  }

  // ---- Geometry -------------------------------------------------------------------------------

  std::size_t decodeGeometry(std::size_t object) {
    // A geometry reached again returns its first record, so it is decoded and charged once.
    if (auto known = geometryRecords_.find(object); known != geometryRecords_.end()) {
      return known->second;
    }
    GeometryRecord geometry;
    geometry.name = name(object);
    const auto className = archive_.className(object).value_or("");
    // The class names are distinct, so at most one entry matches.
    for (const ShapeClass& shape : kShapeClasses) {
      if (className == shape.className) {
        geometry.shape = decodeShape(object, shape.kind, shape.prefix);
      }
    }
    if (!geometry.shape) {
      decodeMesh(object, geometry);
      // A subclass whose archive holds no mesh of its own (text, shape, floor) is not drawn.
      if (geometry.elements.empty() && !className.empty() && className != "SCNGeometry") {
        // Labelled by name, or by 1-based position, which is the index it is about to take plus
        // one.
        records_.unreadGeometries.push_back(
            {className, geometry.name
                            ? "\"" + *geometry.name + "\""
                            : "geometry " + std::to_string(records_.geometries.size() + 1)});
      }
    }
    // Materials are decoded after the shape or mesh and share records through decodeMaterial.
    for (std::size_t material : archive_.items(list_.lookup(object, "materials"))) {
      if (list_.type(material) == PlistType::dictionary) {
        geometry.materials.push_back(decodeMaterial(material));
      }
    }
    const std::size_t index = records_.geometries.size();
    records_.geometries.push_back(std::move(geometry));
    // Registered only after the record is stored, since its index is its position in
    // records_.geometries.
    geometryRecords_.emplace(object, index);
    return index;
  }

  ShapeRecord decodeShape(std::size_t object, ShapeKind kind, const std::string& prefix) {
    ShapeRecord shape;
    shape.kind = kind;
    const auto size = [&](const char* key, double fallback) {
      // The bare key's value, or the fallback, becomes the fallback for the prefixed key. Any
      // value that is not positive, such as -1, becomes 0.
      const double value = number(object, prefix + key, number(object, key, fallback));
      return value > 0.0 ? value : 0.0;
    };
    const auto segments = [&](const char* key, int fallback) {
      const std::int64_t value = integer(object, prefix + key, integer(object, key, fallback));
      // Clamped to 1 through 512, so 0 gives 1 and 10000 gives 512.
      return static_cast<int>(std::clamp<std::int64_t>(value, 1, kMaximumShapeSegments));
    };
    switch (kind) {
      case ShapeKind::box:
        shape.width = size("width", 1.0);
        shape.height = size("height", 1.0);
        shape.length = size("length", 1.0);
        shape.chamferRadius = size("chamferRadius", 0.0);
        shape.chamferSegments = segments("chamferSegmentCount", 5);
        break;
      case ShapeKind::sphere:
        shape.radius = size("radius", 0.5);
        shape.segments = segments("segmentCount", 48);
        break;
      case ShapeKind::cylinder:
        shape.radius = size("radius", 0.5);
        shape.height = size("height", 1.0);
        shape.radialSegments = segments("radialSegmentCount", 48);
        shape.heightSegments = segments("heightSegmentCount", 1);
        break;
      case ShapeKind::cone:
        shape.topRadius = size("topRadius", 0.0);
        shape.bottomRadius = size("bottomRadius", 0.5);
        shape.height = size("height", 1.0);
        shape.radialSegments = segments("radialSegmentCount", 48);
        shape.heightSegments = segments("heightSegmentCount", 1);
        break;
      case ShapeKind::capsule:
        shape.capRadius = size("capRadius", 0.5);
        shape.height = size("height", 2.0);
        shape.radialSegments = segments("radialSegmentCount", 48);
        shape.capSegments = segments("capSegmentCount", 12);
        break;
      case ShapeKind::tube:
        shape.innerRadius = size("innerRadius", 0.25);
        shape.outerRadius = size("outerRadius", 0.5);
        shape.height = size("height", 1.0);
        shape.radialSegments = segments("radialSegmentCount", 48);
        shape.heightSegments = segments("heightSegmentCount", 1);
        break;
      case ShapeKind::torus:
        shape.ringRadius = size("ringRadius", 0.5);
        shape.pipeRadius = size("pipeRadius", 0.25);
        shape.ringSegments = segments("ringSegmentCount", 48);
        shape.pipeSegments = segments("pipeSegmentCount", 24);
        break;
      case ShapeKind::plane:
        shape.width = size("width", 1.0);
        shape.height = size("height", 1.0);
        shape.widthSegments = segments("widthSegmentCount", 1);
        shape.heightSegments = segments("heightSegmentCount", 1);
        break;
      case ShapeKind::pyramid:
        shape.width = size("width", 1.0);
        shape.height = size("height", 1.0);
        shape.length = size("length", 1.0);
        break;
    }
    // The estimate is charged before any mesh is generated from this record.
    budget_.chargeBytes(estimatedVertexCount(shape) * kBytesPerShapeVertex);
    return shape;
  }

  void decodeMesh(std::size_t object, GeometryRecord& geometry) {
    for (const SemanticKey& semantic : kSemanticKeys) {
      int setIndex = 0;
      // setIndex counts this semantic's dictionary sources, so two texture-coordinate sources get
      // 0 and 1.
      for (std::size_t source : archive_.items(list_.lookup(object, semantic.key))) {
        if (list_.type(source) != PlistType::dictionary) {
          continue;
        }
        geometry.sources.push_back(decodeSource(source, semantic.semantic, setIndex++));
      }
    }
    std::optional<std::size_t> vertexCount;
    for (const SourceRecord& source : geometry.sources) {
      // componentsPerVector is at least 1 here, because decodeSourceVectors throws for 0 before
      // returning.
      const std::size_t count =
          source.data.size() / static_cast<std::size_t>(source.componentsPerVector);
      // The usable vertex count is that of the shortest source, so sources of 100 and 80 vectors
      // allow indices 0 to 79.
      vertexCount = std::min(vertexCount.value_or(count), count);
    }
    std::size_t elementNumber = 0;
    for (std::size_t element : archive_.items(list_.lookup(object, "elements"))) {
      if (list_.type(element) != PlistType::dictionary) {
        continue;
      }
      ElementRecord record = decodeElement(element);
      for (std::uint32_t index : record.indices) {
        // With no sources every index is out of range, so any element that has indices throws.
        if (index >= vertexCount.value_or(0)) {
          throw ArchiveProblem("element " + std::to_string(elementNumber) + " of geometry " +
                               (geometry.name ? "\"" + *geometry.name + "\"" : "without a name") +
                               " uses vertex " + std::to_string(index) + ", but its sources hold " +
                               std::to_string(vertexCount.value_or(0)) + " vertices");
        }
      }
      geometry.elements.push_back(std::move(record));
      // Counts only the elements kept, which are the ones an error message can name.
      ++elementNumber;
    }
  }

  SourceRecord decodeSource(std::size_t object, sg::GeometrySemantic semantic, int setIndex) {
    const auto data = archive_.bytes(list_.lookup(object, "data"));
    SourceLayout layout;
    const auto unsignedField = [&](const char* key, std::uint64_t fallback) {
      // Negative counts, offsets and strides throw instead of wrapping into huge unsigned values.
      const std::int64_t value = integer(object, key, static_cast<std::int64_t>(fallback));
      if (value < 0) {
        throw ArchiveProblem(std::string("a geometry source has a negative ") + key);
      }
      return static_cast<std::uint64_t>(value);
    };
    layout.vectorCount = unsignedField("vectorCount", 0);
    layout.componentsPerVector = unsignedField("componentsPerVector", 3);
    layout.bytesPerComponent = unsignedField("bytesPerComponent", 4);
    layout.floatComponents = boolean(object, "floatComponents", true);
    layout.dataOffset = unsignedField("dataOffset", 0);
    layout.dataStride = unsignedField("dataStride", 0);
    const std::span<const std::uint8_t> bytes = data.value_or(std::span<const std::uint8_t>());
    // Checked against the data before anything is allocated.
    if (layout.vectorCount > bytes.size()) {
      throw ArchiveProblem("a geometry source states " + std::to_string(layout.vectorCount) +
                           " vectors but has only " + std::to_string(bytes.size()) +
                           " bytes of data");
    }
    // Four bytes are charged per float produced. The min keeps the product small for component
    // counts above 4, which decodeSourceVectors rejects. Example: 1000 three-component vectors
    // charge 12000 bytes.
    budget_.chargeBytes(layout.vectorCount *
                        std::min<std::uint64_t>(layout.componentsPerVector, 4) * sizeof(float));
    SourceRecord source;
    source.semantic = semantic;
    source.componentsPerVector = static_cast<int>(layout.componentsPerVector);
    source.data = decodeSourceVectors(bytes, layout, semantic);
    // Only texture coordinates and colours keep their set index; every other semantic is set 0.
    source.setIndex =
        semantic == sg::GeometrySemantic::texcoord || semantic == sg::GeometrySemantic::color
            ? setIndex
            : 0;
    return source;
  }

  ElementRecord decodeElement(std::size_t object) {
    const auto data = archive_.bytes(list_.lookup(object, "elementData"));
    const std::span<const std::uint8_t> bytes = data.value_or(std::span<const std::uint8_t>());
    ElementLayout layout;
    const std::int64_t type = integer(object, "primitiveType", 0);
    const std::int64_t indexSize = integer(object, "bytesPerIndex", 2);
    // Negative codes become out-of-range values, so decodeElementIndices rejects them as an
    // unknown type or index size.
    layout.primitiveType = type < 0 ? 99 : static_cast<std::uint64_t>(type);
    layout.bytesPerIndex = indexSize < 0 ? 0 : static_cast<std::uint64_t>(indexSize);
    if (const auto count = archive_.integer(list_.lookup(object, "primitiveCount"))) {
      if (*count < 0) {
        throw ArchiveProblem("a geometry element has a negative primitive count");
      }
      layout.primitiveCount = static_cast<std::uint64_t>(*count);
    }
    // Indices expand to four bytes each at most.
    budget_.chargeBytes(4 * static_cast<std::uint64_t>(bytes.size()));
    DecodedElement decoded = decodeElementIndices(bytes, layout);
    ElementRecord element;
    element.type = decoded.type;
    element.indices = std::move(decoded.indices);
    element.polygonVertexCounts = std::move(decoded.polygonVertexCounts);
    element.pointSize = std::max(0.0, number(object, "pointSize", 1.0));
    element.minimumPointScreenSpaceRadius =
        std::max(0.0, number(object, "minimumPointScreenSpaceRadius", 0.0));
    element.maximumPointScreenSpaceRadius =
        std::max(0.0, number(object, "maximumPointScreenSpaceRadius", 1.0));
    return element;
  }

  // ---- Materials ------------------------------------------------------------------------------

  std::size_t decodeMaterial(std::size_t object) {
    // A material shared by several geometries is decoded once, and later calls return its first
    // index.
    if (auto known = materialRecords_.find(object); known != materialRecords_.end()) {
      return known->second;
    }
    MaterialRecord material;
    material.name = name(object);
    const auto model = archive_.string(list_.lookup(object, "lightingModelName")).value_or("");
    if (model == "SCNLightingModelPhong") {
      material.lightingModel = sg::LightingModel::phong;
    } else if (model == "SCNLightingModelLambert") {
      material.lightingModel = sg::LightingModel::lambert;
    } else if (model == "SCNLightingModelConstant") {
      material.lightingModel = sg::LightingModel::constant;
    } else if (model == "SCNLightingModelPhysicallyBased") {
      material.lightingModel = sg::LightingModel::physicallyBased;
    } else {
      // Any other model name, or a missing one, becomes blinn.
      material.lightingModel = sg::LightingModel::blinn;
    }
    struct Slot {
      const char* key;
      PropertyRecord MaterialRecord::*property;
      bool imagesOnly;
    };
    // A normal map only ever means an image: the colour an archive writes there is a placeholder.
    static constexpr Slot kSlots[] = {
        {"diffuse", &MaterialRecord::diffuse, false},
        {"normal", &MaterialRecord::normal, true},
        {"roughness", &MaterialRecord::roughness, false},
        {"metalness", &MaterialRecord::metalness, false},
        {"emission", &MaterialRecord::emission, false},
        {"ambientOcclusion", &MaterialRecord::ambientOcclusion, false},
        {"specular", &MaterialRecord::specular, false},
        {"transparent", &MaterialRecord::transparent, false},
    };
    for (const Slot& slot : kSlots) {
      if (const auto property = archive_.field(object, slot.key)) {
        if (list_.type(*property) == PlistType::dictionary) {
          // Slots that are not dictionaries keep the record's default property.
          material.*slot.property = decodeProperty(*property, slot.imagesOnly);
        }
      }
    }
    material.transparency = std::clamp(number(object, "transparency", 1.0), 0.0, 1.0);
    // Mode 1 is rgbZero; any other value, including a missing one, is aOne.
    material.transparencyMode = integer(object, "transparencyMode", 0) == 1
                                    ? sg::TransparencyMode::rgbZero
                                    : sg::TransparencyMode::aOne;
    const std::int64_t blend = integer(object, "blendMode", 0);
    // Codes 0 to 6 map directly onto sg::BlendMode, and anything else becomes alpha.
    material.blendMode =
        blend >= 0 && blend <= 6 ? static_cast<sg::BlendMode>(blend) : sg::BlendMode::alpha;
    material.fillMode =
        integer(object, "fillMode", 0) == 1 ? sg::FillMode::lines : sg::FillMode::fill;
    material.cullMode =
        integer(object, "cullMode", 0) == 1 ? sg::CullMode::front : sg::CullMode::back;
    material.doubleSided = boolean(object, "doubleSided", false);
    material.readsFromDepthBuffer = boolean(object, "readsFromDepthBuffer", true);
    material.writesToDepthBuffer = boolean(object, "writesToDepthBuffer", true);
    material.shininess = number(object, "shininess", 1.0);
    const std::size_t index = records_.materials.size();
    records_.materials.push_back(std::move(material));
    materialRecords_.emplace(object, index);
    return index;
  }

  PropertyRecord decodeProperty(std::size_t object, bool imagesOnly) {
    PropertyRecord property;
    // An image takes precedence over a colour or a float, and its path length is charged.
    // Image-only slots accept nothing else, so they skip the colour and float branches.
    if (auto path = texturePath(archive_.field(object, "image"))) {
      budget_.chargeBytes(path->size());
      property.contents = TexturePath{std::move(*path)};
    } else if (imagesOnly) {
    } else if (const auto c = color(archive_.field(object, "color"))) {
      property.contents = *c;
    } else if (const auto f = archive_.number(list_.lookup(object, "float"));
               f && std::isfinite(*f)) {
      property.contents = *f;
    }
    property.intensity = number(object, "intensity", 1.0);
    const auto wrap = [&](const char* key) {
      // Codes 2, 3 and 4 select repeat, clamp-to-border and mirror. Code 1, a missing key and any
      // other value give clamp.
      switch (integer(object, key, 1)) {
        case 2:
          return sg::WrapMode::repeat;
        case 3:
          return sg::WrapMode::clampToBorder;
        case 4:
          return sg::WrapMode::mirror;
        default:
          return sg::WrapMode::clamp;
      }
    };
    property.wrapS = wrap("wrapS");
    property.wrapT = wrap("wrapT");
    property.mappingChannel = static_cast<int>(
        std::clamp<std::int64_t>(integer(object, "mappingChannel", 0), 0, kMaximumMappingChannel));
    if (const auto transform = matrix(archive_.field(object, "contentsTransform"))) {
      property.contentsTransform = *transform;
    }
    return property;
  }

  // The file an image value names: a path string, a URL, or a dictionary with "path" or "URL".
  std::optional<std::string> texturePath(std::optional<std::size_t> value) const {
    const auto object = archive_.follow(value);
    if (!object) {
      return std::nullopt;
    }
    if (auto text = list_.string(*object)) {
      // An empty path string counts as no image.
      return text->empty() ? std::nullopt : std::optional(std::move(*text));
    }
    if (list_.type(*object) != PlistType::dictionary) {
      return std::nullopt;
    }
    // An archived URL keeps its text under "NS.relative".
    if (auto relative = archive_.string(list_.lookup(*object, "NS.relative"))) {
      return relative;
    }
    // Otherwise the first "path" or "URL" entry that holds a string or a URL object wins.
    for (const auto& [key, entry] : archive_.entries(object)) {
      if (key == "path" || key == "URL") {
        if (auto text = list_.string(entry)) {
          return text;
        }
        if (auto relative = archive_.string(list_.lookup(entry, "NS.relative"))) {
          return relative;
        }
      }
    }
    return std::nullopt;
  }

  const KeyedArchive& archive_;
  const BinaryPropertyList& list_;
  ExpansionBudget& budget_;
  SceneRecords records_;
  // Maps a property-list object to the first node record made from it, which skinner bones resolve
  // against.
  std::unordered_map<std::size_t, std::size_t> nodeRecords_;
  // Maps a property-list object to its geometry record index, so shared geometries are decoded
  // once.
  std::unordered_map<std::size_t, std::size_t> geometryRecords_;
  std::unordered_map<std::size_t, std::size_t> materialRecords_;
  // Pairs of node record index and skinner object, filled during the tree walk.
  std::vector<std::pair<std::size_t, std::size_t>> pendingSkinners_;
};

}  // namespace

SceneRecords decodeSceneArchive(const KeyedArchive& archive, ExpansionBudget& budget) {
  // A fresh Decoder is made for each call, because decode moves its records out.
  return Decoder(archive, budget).decode();
}

}  // namespace orvanel::import::scn::detail
