#include "import/usd/schema/scene_conversion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string_view>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "import/usd/schema/basis_curves_conversion.h"
#include "import/usd/schema/material_binding.h"
#include "import/usd/schema/mesh_conversion.h"
#include "import/usd/schema/points_conversion.h"
#include "import/usd/schema/primvar_values.h"
#include "import/usd/schema/shape_conversion.h"
#include "import/usd/schema/unread_content.h"
#include "import/usd/schema/value_reading.h"
#include "import/usd/schema/xform_ops.h"
#include "platform/process/process_cancellation.h"
#include "platform/scene/scene_work.h"

namespace orvanel::import::usd {
namespace {

// Instancers inside prototypes nest this deep at most.
constexpr int kMaximumInstancingDepth = 8;

using Measure = memory::WorkBudget::Measure;

bool makesNoNode(const std::string& type) {
  static const std::set<std::string_view> kTypes{
      "Material", "Shader", "NodeGraph", "GeomSubset", "Skeleton", "SkelAnimation", "BlendShape"};
  return kTypes.contains(type);
}

// Draws a material with its display colour (sRGB, display opacity as alpha) when one is given.
std::shared_ptr<sg::Material> displayColorMaterial(const std::optional<sg::Color>& color) {
  auto material = sg::Material::make();
  material->lightingModel = sg::LightingModel::physicallyBased;
  if (color) {
    material->diffuse.contents = color->withAlpha(1.0);
    material->transparency = color->alpha;
  }
  return material;
}

class SceneBuilder {
 public:
  SceneBuilder(const Stage& stage, MaterialConverter& materials, memory::WorkBudget& budget,
               orvanel::import::ContentWarningTally& leftOut, std::vector<std::string>& notices)
      : stage_(stage),
        materials_(materials),
        leftOut_(leftOut),
        bindings_(stage, leftOut),
        budget_(budget),
        notices_(notices) {}

  std::shared_ptr<sg::Scene> build() {
    auto scene = sg::Scene::make();
    if (stage_.upAxis == "Z") {
      scene->setUpAxis(glm::dvec3(0.0, 0.0, 1.0));
    } else if (stage_.upAxis == "Y") {
      scene->setUpAxis(glm::dvec3(0.0, 1.0, 0.0));
    } else if (stage_.upAxis == "X") {
      scene->setUpAxis(glm::dvec3(1.0, 0.0, 0.0));
    }
    addSubtrees(stage_.pseudoRoot().children, *scene->rootNode());
    return scene;
  }

 private:
  // Adds the nodes of the prims at `roots` (siblings) and of their descendants under `parent`.
  void addSubtrees(const std::vector<std::size_t>& roots, sg::Node& parent) {
    struct Pending {
      std::size_t prim;
      sg::Node* parent;
      // The purpose the prim takes when it authors none: its parent's.
      std::string inheritedPurpose;
    };
    std::vector<Pending> pending;
    const std::string rootPurpose =
        roots.empty() ? std::string() : inheritedPurpose(stage_.prims[roots.front()]);
    for (auto child = roots.rbegin(); child != roots.rend(); ++child) {
      pending.push_back({*child, &parent, rootPurpose});
    }
    while (!pending.empty()) {
      checkProcessCancellation();
      Pending current = std::move(pending.back());
      pending.pop_back();
      const StagePrim& prim = stage_.prims[current.prim];
      if (!prim.active || prim.specifier != Specifier::Def) {
        continue;
      }
      noteUnreadContent(prim);
      if (makesNoNode(prim.typeName)) {
        continue;
      }
      const std::string purpose = authoredPurpose(prim).value_or(current.inheritedPurpose);
      budget_.charge(Measure::nodes, 1);
      std::shared_ptr<sg::Node> node = makeNode(prim, *current.parent, isDrawnPurpose(purpose));
      current.parent->addChild(node);
      if (prim.typeName == "PointInstancer") {
        expandInstancer(prim, *node);
      }
      for (auto child = prim.children.rbegin(); child != prim.children.rend(); ++child) {
        if (!prototypes_.contains(*child)) {
          pending.push_back({*child, node.get(), purpose});
        }
      }
    }
  }

  // The purpose a prim authors, if any.
  static std::optional<std::string> authoredPurpose(const StagePrim& prim) {
    std::optional<std::string> purpose = readText(prim.value("purpose"));
    return purpose && !purpose->empty() ? purpose : std::nullopt;
  }

  // The purpose the prim inherits: that of its nearest ancestor authoring one, else default.
  std::string inheritedPurpose(const StagePrim& prim) const {
    for (const StagePrim* ancestor = stage_.find(prim.path.parent()); ancestor != nullptr;
         ancestor = stage_.find(ancestor->path.parent())) {
      if (std::optional<std::string> purpose = authoredPurpose(*ancestor)) {
        return *purpose;
      }
    }
    return "default";
  }

  // A render draws the default and render purposes; proxy and guide stand in for them in
  // interactive views, and any other token is no purpose a renderer draws.
  static bool isDrawnPurpose(const std::string& purpose) {
    return purpose == "default" || purpose == "render";
  }

  // Notes what of the prim is not drawn as the file asks: a type not read, a draw mode.
  void noteUnreadContent(const StagePrim& prim) {
    if (!isReadPrimType(prim.typeName)) {
      leftOut_.add("usd.prim-unsupported", prim.typeName, prim.typeName + " prims are not drawn",
                   prim.path.text());
    }
    if (const std::optional<std::string> purpose = authoredPurpose(prim);
        purpose && *purpose != "default" && *purpose != "render" && *purpose != "proxy" &&
        *purpose != "guide") {
      leftOut_.add("usd.purpose-invalid", *purpose,
                   "Prims of the purpose \"" + *purpose +
                       "\", which is none of default, render, proxy and guide, are not drawn",
                   prim.path.text());
    }
    if (const std::optional<std::string> mode = appliedDrawMode(stage_, prim)) {
      leftOut_.add("usd.draw-mode-unsupported", *mode,
                   "Prims to be drawn as " + *mode +
                       " (model:drawMode) are drawn with the geometry beneath them instead",
                   prim.path.text());
    }
  }

  // A prim with points that could not be made into geometry: its faces or curves do not fit
  // them. (A prim without points has nothing to draw.)
  void noteUndrawnPoints(const StagePrim& prim) {
    std::vector<Vec3f> storage;
    if (const auto points = readVec3fArray(prim.value("points"), storage);
        points && !points->empty()) {
      leftOut_.add("usd.geometry-invalid", prim.typeName,
                   prim.typeName + " prims whose topology does not fit their points are not drawn",
                   prim.path.text());
    }
  }

  // A mesh that asks to be drawn as a subdivision surface is drawn as its control mesh: the
  // faces as authored, without refinement.
  void noteUnrefinedSubdivision(const StagePrim& mesh) {
    if (const std::optional<std::string> scheme = readText(mesh.value("subdivisionScheme"));
        scheme && !scheme->empty() && *scheme != "none") {
      leftOut_.add("usd.subdivision-unsupported", "subdivision",
                   "Meshes that are subdivision surfaces are drawn unrefined, as their control "
                   "meshes",
                   mesh.path.text());
    }
  }

  // One node per prototype target of the instancer, holding the prototype's nodes (empty when
  // the target is missing, holds the instancer, or lies past the instancing depth).
  std::vector<std::shared_ptr<sg::Node>> prototypeTemplates(const StagePrim& instancer) {
    std::vector<std::shared_ptr<sg::Node>> templates;
    const std::vector<Path>* targets = instancer.relationship("prototypes");
    for (std::size_t t = 0; targets != nullptr && t < targets->size(); ++t) {
      const Path& target = (*targets)[t];
      const StagePrim* prototype = stage_.find(target);
      auto holder = sg::Node::make();
      if (prototype != nullptr && instancingDepth_ >= kMaximumInstancingDepth) {
        notices_.push_back("The prototype " + target.text() + " of the point instancer " +
                           instancer.path.text() +
                           " was left out: point instancers nest more than " +
                           std::to_string(kMaximumInstancingDepth) + " deep.");
      }
      // A prototype that holds the instancer would instance itself without end.
      if (prototype != nullptr && !instancer.path.hasPrefix(target) &&
          instancingDepth_ < kMaximumInstancingDepth) {
        const auto index = static_cast<std::size_t>(prototype - stage_.prims.data());
        ++instancingDepth_;
        addSubtrees({index}, *holder);
        --instancingDepth_;
        if (target.hasPrefix(instancer.path)) {
          prototypes_.insert(index);
        }
      }
      templates.push_back(holder);
    }
    return templates;
  }

  // A PointInstancer: one node per instance (named "instance_" and its number), placed by its
  // position, orientation and scale, holding a copy of its prototype's nodes that shares the
  // prototype's geometry and materials; hidden when its id is among the invisible ids, left out
  // when it is among the inactive ids. The prototypes inside the instancer are drawn only through
  // their instances.
  void expandInstancer(const StagePrim& instancer, sg::Node& node) {
    const std::vector<std::shared_ptr<sg::Node>> templates = prototypeTemplates(instancer);
    std::vector<Vec3f> positionStorage;
    std::vector<std::int32_t> protoIndexStorage;
    const auto positions = readVec3fArray(instancer.value("positions"), positionStorage);
    const auto protoIndices = readInt32Array(instancer.value("protoIndices"), protoIndexStorage);
    if (!positions || !protoIndices || templates.empty()) {
      return;
    }
    const std::size_t count = std::min(positions->size(), protoIndices->size());
    // Optional per-instance arrays count only when they cover every instance.
    auto covering = [count](auto array) {
      return array && array->size() >= count ? std::move(array) : std::nullopt;
    };
    const auto orientations = covering(readQuatArray(instancer.value("orientations")));
    const auto scales = covering(readVectorArray(instancer.value("scales"), 3));
    const auto ids = covering(readIntArray(instancer.value("ids")));
    std::set<std::int64_t> invisible;
    if (auto invisibleIds = readIntArray(instancer.value("invisibleIds"))) {
      invisible.insert(invisibleIds->begin(), invisibleIds->end());
    }
    const std::set<std::int64_t> inactive(instancer.inactiveIds.begin(),
                                          instancer.inactiveIds.end());
    std::vector<std::size_t> templateSizes;
    for (const auto& holder : templates) {
      templateSizes.push_back(holder->childNodes([](const sg::Node&) { return true; }).size());
    }
    // Every instance is charged before any is made, its nodes as they are made.
    budget_.charge(
        Measure::instances,
        static_cast<std::uint64_t>(std::count_if(
            protoIndices->begin(), protoIndices->begin() + static_cast<std::ptrdiff_t>(count),
            [&](std::int32_t p) {
              return p >= 0 && static_cast<std::size_t>(p) < templates.size();
            })));
    for (std::size_t i = 0; i < count; ++i) {
      const std::int32_t prototype = (*protoIndices)[i];
      const std::int64_t id = ids ? (*ids)[i] : static_cast<std::int64_t>(i);
      if (prototype < 0 || static_cast<std::size_t>(prototype) >= templates.size() ||
          inactive.contains(id)) {
        continue;
      }
      budget_.charge(Measure::nodes, 1 + templateSizes[static_cast<std::size_t>(prototype)]);
      const Vec3f& p = (*positions)[i];
      glm::dmat4 matrix = glm::translate(glm::dmat4(1.0), glm::dvec3(p[0], p[1], p[2]));
      if (orientations) {
        const glm::dquat q = (*orientations)[i];
        const double length = glm::length(q);
        if (length > 0.0 && std::isfinite(length)) {
          matrix *= glm::mat4_cast(q / length);
        }
      }
      if (scales) {
        matrix = glm::scale(matrix, glm::dvec3((*scales)[i]));
      }
      auto instance = sg::Node::make("instance_" + std::to_string(i));
      instance->setTransform(matrix);
      instance->setHidden(invisible.contains(id));
      for (const auto& child : templates[static_cast<std::size_t>(prototype)]->children()) {
        instance->addChild(child->clone());
      }
      node.addChild(instance);
    }
  }

  // The prim's node: its transform and what it draws, hidden when invisible or when it draws
  // something itself and its purpose is not one a render draws. (A prim of such a purpose that
  // draws nothing itself, a transform, stays shown for what lies below it: a descendant may
  // author a purpose of its own.)
  std::shared_ptr<sg::Node> makeNode(const StagePrim& prim, const sg::Node& parent,
                                     bool drawnPurpose) {
    auto node = sg::Node::make(prim.name);
    const LocalTransform local = localTransform(prim);
    node->setTransform(local.resetsXformStack ? glm::inverse(parent.worldTransform()) * local.matrix
                                              : local.matrix);
    attachContent(prim, *node);
    if (readText(prim.value("visibility")) == "invisible" ||
        (!drawnPurpose && (node->geometry() || node->camera() || node->light()))) {
      node->setHidden(true);
    }
    return node;
  }

  // The geometry, camera or light the prim draws.
  void attachContent(const StagePrim& prim, sg::Node& node) {
    if (prim.typeName == "Mesh") {
      attachMesh(prim, node);
    } else if (prim.typeName == "Points" || prim.typeName == "BasisCurves") {
      attachPointsOrCurves(prim, node);
    } else if (auto shape = convertShape(prim)) {
      const std::optional<Path> materialPath = boundMaterialPath(prim);
      std::shared_ptr<sg::Material> material =
          materialPath ? materials_.material(*materialPath) : nullptr;
      if (!material) {
        material = displayMaterial(prim);
      } else if (const VertexColorInputs* colors = materials_.vertexColors(*materialPath)) {
        shape = withMaterialColors(shape, prim, *colors);
      }
      shape->setMaterials({withSides(material, prim)});
      chargeGeometry(*shape);
      node.setGeometry(shape);
    } else if (prim.typeName == "Camera") {
      node.setCamera(makeCamera(prim));
    } else if (auto light = makeLight(prim)) {
      node.setLight(light);
    }
  }

  // The material bound to the prim or, failing that, to its nearest ancestor.
  std::shared_ptr<sg::Material> boundMaterial(const StagePrim& prim) {
    const std::optional<Path> path = boundMaterialPath(prim);
    return path ? materials_.material(*path) : nullptr;
  }

  // The path of that material. A material of MDL shaders alone counts as none: the prim is drawn
  // with its display colour.
  std::optional<Path> boundMaterialPath(const StagePrim& prim) {
    const std::optional<Path> path = bindings_.boundMaterial(prim);
    const StagePrim* material = path ? stage_.find(*path) : nullptr;
    if (material == nullptr) {
      return std::nullopt;
    }
    if (hasOnlyMdlSurface(stage_, *material)) {
      leftOut_.add("usd.material-unsupported", "MDL",
                   "Materials of MDL shaders are not read; what they are bound to is drawn "
                   "with its display colour",
                   material->path.text());
      return std::nullopt;
    }
    return path;
  }

  // A shape's geometry with the colours its material reads per vertex: one colour for all, the
  // primvar's first element or the fallback.
  std::shared_ptr<sg::Geometry> withMaterialColors(std::shared_ptr<sg::Geometry> shape,
                                                   const StagePrim& prim,
                                                   const VertexColorInputs& inputs) {
    auto first = [&](const std::optional<PrimvarInput>& input) -> std::optional<glm::dvec4> {
      if (!input) {
        return std::nullopt;
      }
      const Value* value = prim.value("primvars:" + input->source.name);
      std::optional<glm::dvec4> element;
      if (auto values = readVectorArray(value, input->source.components);
          values && !values->empty()) {
        element = values->front();
      } else if (auto numbers = readNumberArray(value); numbers && !numbers->empty()) {
        element = glm::dvec4(numbers->front());
      } else if (auto number = readNumber(value)) {
        element = glm::dvec4(*number);
      }
      return element ? input->valueOf(*element) : input->fallbackValue();
    };
    const std::optional<glm::dvec4> color = first(inputs.color);
    const std::optional<glm::dvec4> opacity = first(inputs.opacity);
    // Linear, as the renderer takes vertex colours.
    const std::array<float, 4> rgba{
        static_cast<float>(color ? std::clamp(color->r, 0.0, 1.0) : 1.0),
        static_cast<float>(color ? std::clamp(color->g, 0.0, 1.0) : 1.0),
        static_cast<float>(color ? std::clamp(color->b, 0.0, 1.0) : 1.0),
        static_cast<float>(opacity ? std::clamp(opacity->x, 0.0, 1.0) : 1.0)};
    std::vector<float> data;
    data.reserve(4 * shape->vertexCount());
    for (std::size_t v = 0; v < shape->vertexCount(); ++v) {
      data.insert(data.end(), rgba.begin(), rgba.end());
    }
    std::vector<std::shared_ptr<sg::GeometrySource>> sources = shape->sources();
    sources.push_back(sg::GeometrySource::make(sg::GeometrySemantic::color, 4, std::move(data)));
    auto colored = sg::Geometry::make(std::move(sources), shape->elements());
    colored->name = shape->name;
    return colored;
  }

  // A shape's material from its display colour and opacity: the first of each (a shape has no
  // vertices of the file's own to spread them over).
  static std::shared_ptr<sg::Material> displayMaterial(const StagePrim& prim) {
    return displayColorMaterial(readDisplayColorPrimvars(prim).firstColor());
  }

  // The material as drawn on the prim: a double-sided copy for double-sided geometry.
  std::shared_ptr<sg::Material> withSides(const std::shared_ptr<sg::Material>& material,
                                          const StagePrim& prim) {
    const bool doubleSided =
        readBool(prim.value("doubleSided")).value_or(false) || prim.typeName == "Plane";
    if (!doubleSided || material->isDoubleSided) {
      return material;
    }
    auto& copy = doubleSidedCopies_[material.get()];
    if (!copy) {
      copy = material->copy();
      copy->isDoubleSided = true;
    }
    return copy;
  }

  void attachMesh(const StagePrim& prim, sg::Node& node) {
    std::vector<std::vector<std::int64_t>> faceSets;
    std::vector<std::shared_ptr<sg::Material>> setMaterials;
    for (std::size_t child : prim.children) {
      const StagePrim& subset = stage_.prims[child];
      if (subset.typeName != "GeomSubset" ||
          readText(subset.value("elementType")).value_or("face") != "face") {
        continue;
      }
      auto faces = readIntArray(subset.value("indices"));
      faceSets.push_back(faces.value_or(std::vector<std::int64_t>{}));
      setMaterials.push_back(boundMaterial(subset));
    }
    const std::optional<Path> materialPath = boundMaterialPath(prim);
    std::shared_ptr<sg::Material> material =
        materialPath ? materials_.material(*materialPath) : nullptr;
    const std::string st =
        materialPath ? materials_.texcoordPrimvar(*materialPath) : std::string("st");
    const VertexColorInputs* colors =
        materialPath ? materials_.vertexColors(*materialPath) : nullptr;
    std::optional<ConvertedMesh> mesh =
        convertMesh(prim, faceSets, st, material == nullptr, colors);
    if (!mesh) {
      noteUndrawnPoints(prim);
      return;
    }
    noteUnrefinedSubdivision(prim);
    if (!material) {
      material = displayColorMaterial(mesh->displayColor);
    }
    std::vector<std::shared_ptr<sg::Material>> elementMaterials;
    for (const auto& set : mesh->elementFaceSets) {
      std::shared_ptr<sg::Material> chosen = material;
      if (set && setMaterials[*set]) {
        chosen = setMaterials[*set];
      }
      elementMaterials.push_back(withSides(chosen, prim));
    }
    mesh->geometry->setMaterials(std::move(elementMaterials));
    chargeGeometry(*mesh->geometry);
    node.setGeometry(mesh->geometry);
  }

  // Charges a geometry's elements and the triangles (points, line segments) they draw.
  void chargeGeometry(const sg::Geometry& geometry) {
    budget_.charge(Measure::elements, geometry.elements().size());
    std::uint64_t triangles = 0;
    for (const auto& element : geometry.elements()) {
      triangles += sg::drawnTriangles(*element);
    }
    budget_.charge(Measure::triangles, triangles);
  }

  // Points and curves: their bound material, else their display colour.
  void attachPointsOrCurves(const StagePrim& prim, sg::Node& node) {
    std::shared_ptr<sg::Material> material = boundMaterial(prim);
    std::optional<ConvertedPrimitives> converted =
        prim.typeName == "Points" ? convertPoints(prim, material == nullptr)
                                  : convertBasisCurves(prim, material == nullptr);
    if (!converted) {
      noteUndrawnPoints(prim);
      return;
    }
    converted->geometry->setMaterials(
        {material ? material : displayColorMaterial(converted->displayColor)});
    chargeGeometry(*converted->geometry);
    node.setGeometry(converted->geometry);
  }

  static std::shared_ptr<sg::Camera> makeCamera(const StagePrim& prim) {
    auto camera = sg::Camera::make();
    camera->name = prim.name;
    const double focalLength = readNumber(prim.value("focalLength")).value_or(50.0);
    const double vertical = readNumber(prim.value("verticalAperture")).value_or(15.2908);
    if (focalLength > 0.0 && vertical > 0.0) {
      camera->fieldOfView = glm::degrees(2.0 * std::atan(vertical / (2.0 * focalLength)));
    }
    if (auto range = readVec2(prim.value("clippingRange"));
        range && range->x > 0.0 && range->y > range->x) {
      camera->zNear = range->x;
      camera->zFar = range->y;
    }
    if (readText(prim.value("projection")) == "orthographic") {
      camera->usesOrthographicProjection = true;
      camera->orthographicScale = vertical / 20.0;  // apertures are in tenths of a unit
    }
    return camera;
  }

  static std::shared_ptr<sg::Light> makeLight(const StagePrim& prim) {
    std::shared_ptr<sg::Light> light;
    const std::string& type = prim.typeName;
    if (type == "DistantLight") {
      light = sg::Light::make(sg::LightType::directional);
    } else if (type == "SphereLight") {
      light = sg::Light::make(sg::LightType::omni);
    } else if (type == "RectLight" || type == "DiskLight") {
      light = sg::Light::make(sg::LightType::spot);
      light->spotInnerAngle = 60.0;
      light->spotOuterAngle = 150.0;
    } else if (type == "DomeLight") {
      light = sg::Light::make(sg::LightType::ambient);
    } else {
      return nullptr;
    }
    light->name = prim.name;
    auto number = [&prim](const char* name, const char* legacy, double fallback) {
      auto value = readNumber(prim.value(name));
      return value ? *value : readNumber(prim.value(legacy)).value_or(fallback);
    };
    const double intensity = number("inputs:intensity", "intensity", 1.0) *
                             std::exp2(number("inputs:exposure", "exposure", 0.0));
    light->intensity = std::clamp(1000.0 * intensity, 0.0, 4000.0);
    auto color = readVec3(prim.value("inputs:color"));
    if (!color) {
      color = readVec3(prim.value("color"));
    }
    if (color) {
      light->color = sg::Color{{std::clamp(color->r, 0.0, 1.0), std::clamp(color->g, 0.0, 1.0),
                                std::clamp(color->b, 0.0, 1.0), 1.0}};
    }
    if (type == "SphereLight") {
      if (auto cone = readNumber(prim.value("shaping:cone:angle")); cone && *cone < 90.0) {
        light->type = sg::LightType::spot;
        light->spotOuterAngle = 2.0 * *cone;
        light->spotInnerAngle = light->spotOuterAngle * 0.8;
      }
    }
    return light;
  }

  const Stage& stage_;
  MaterialConverter& materials_;
  orvanel::import::ContentWarningTally& leftOut_;
  MaterialBindingResolver bindings_;
  std::map<const sg::Material*, std::shared_ptr<sg::Material>> doubleSidedCopies_;
  // Prims drawn only as prototypes of an instancer that holds them.
  std::set<std::size_t> prototypes_;
  int instancingDepth_ = 0;
  memory::WorkBudget& budget_;
  std::vector<std::string>& notices_;
};

}  // namespace

std::shared_ptr<sg::Scene> convertStage(const Stage& stage, MaterialConverter& materials,
                                        memory::WorkBudget& budget,
                                        orvanel::import::ContentWarningTally& leftOut,
                                        std::vector<std::string>& notices) {
  return SceneBuilder(stage, materials, budget, leftOut, notices).build();
}

}  // namespace orvanel::import::usd
