#include "platform/loaders/usd/schema/scene_conversion.h"

#include <cmath>
#include <map>
#include <set>
#include <string_view>

#include "platform/loaders/usd/schema/mesh_conversion.h"
#include "platform/loaders/usd/schema/shape_conversion.h"
#include "platform/loaders/usd/schema/value_reading.h"
#include "platform/loaders/usd/schema/xform_ops.h"

namespace orvanel::loaders::usd {
namespace {

bool makesNoNode(const std::string& type) {
  static const std::set<std::string_view> kTypes{
      "Material", "Shader", "NodeGraph", "GeomSubset", "Skeleton", "SkelAnimation", "BlendShape"};
  return kTypes.contains(type);
}

class SceneBuilder {
 public:
  SceneBuilder(const Stage& stage, MaterialConverter& materials)
      : stage_(stage), materials_(materials) {}

  std::shared_ptr<sg::Scene> build() {
    auto scene = sg::Scene::make();
    if (stage_.upAxis == "Z") {
      scene->setUpAxis(glm::dvec3(0.0, 0.0, 1.0));
    } else if (stage_.upAxis == "Y") {
      scene->setUpAxis(glm::dvec3(0.0, 1.0, 0.0));
    } else if (stage_.upAxis == "X") {
      scene->setUpAxis(glm::dvec3(1.0, 0.0, 0.0));
    }
    std::vector<std::pair<std::size_t, sg::Node*>> pending;
    const auto& rootChildren = stage_.pseudoRoot().children;
    for (auto child = rootChildren.rbegin(); child != rootChildren.rend(); ++child) {
      pending.push_back({*child, scene->rootNode().get()});
    }
    while (!pending.empty()) {
      const auto [index, parent] = pending.back();
      pending.pop_back();
      const StagePrim& prim = stage_.prims[index];
      if (!prim.active || prim.specifier != Specifier::Def || makesNoNode(prim.typeName)) {
        continue;
      }
      std::shared_ptr<sg::Node> node = makeNode(prim, *parent);
      parent->addChild(node);
      for (auto child = prim.children.rbegin(); child != prim.children.rend(); ++child) {
        pending.push_back({*child, node.get()});
      }
    }
    return scene;
  }

 private:
  std::shared_ptr<sg::Node> makeNode(const StagePrim& prim, const sg::Node& parent) {
    auto node = sg::Node::make(prim.name);
    const LocalTransform local = localTransform(prim);
    node->setTransform(local.resetsXformStack ? glm::inverse(parent.worldTransform()) * local.matrix
                                              : local.matrix);
    const auto purpose = readText(prim.value("purpose"));
    if (readText(prim.value("visibility")) == "invisible" || purpose == "guide" ||
        purpose == "proxy") {
      node->setHidden(true);
    }
    if (prim.typeName == "Mesh") {
      attachMesh(prim, *node);
    } else if (auto shape = convertShape(prim)) {
      std::shared_ptr<sg::Material> material = boundMaterial(prim);
      if (!material) {
        material = displayMaterial(prim);
      }
      shape->setMaterials({withSides(material, prim)});
      node->setGeometry(shape);
    } else if (prim.typeName == "Camera") {
      node->setCamera(makeCamera(prim));
    } else if (auto light = makeLight(prim)) {
      node->setLight(light);
    }
    return node;
  }

  // The material bound to the prim or, failing that, to its nearest ancestor.
  std::shared_ptr<sg::Material> boundMaterial(const StagePrim& prim) {
    for (Path path = prim.path; !path.isEmpty() && !path.isAbsoluteRoot(); path = path.parent()) {
      const StagePrim* holder = stage_.find(path);
      if (holder == nullptr) {
        continue;
      }
      for (const char* name :
           {"material:binding", "material:binding:preview", "material:binding:full"}) {
        const std::vector<Path>* targets = holder->relationship(name);
        if (targets != nullptr && !targets->empty()) {
          if (auto material = materials_.material(targets->front())) {
            return material;
          }
        }
      }
    }
    return nullptr;
  }

  std::optional<Path> boundMaterialPath(const StagePrim& prim) {
    for (Path path = prim.path; !path.isEmpty() && !path.isAbsoluteRoot(); path = path.parent()) {
      const StagePrim* holder = stage_.find(path);
      const std::vector<Path>* targets =
          holder != nullptr ? holder->relationship("material:binding") : nullptr;
      if (targets != nullptr && !targets->empty()) {
        return targets->front();
      }
    }
    return std::nullopt;
  }

  std::shared_ptr<sg::Material> displayMaterial(const StagePrim& prim) {
    auto material = sg::Material::make();
    material->lightingModel = sg::LightingModel::physicallyBased;
    if (auto color = readVectorArray(prim.value("primvars:displayColor"), 3);
        color && !color->empty()) {
      const glm::dvec4& c = color->front();
      material->diffuse.contents =
          sg::Color{{srgbFromLinear(c.r), srgbFromLinear(c.g), srgbFromLinear(c.b), 1.0}};
    }
    return material;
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
    std::shared_ptr<sg::Material> material = boundMaterial(prim);
    const std::optional<Path> materialPath = boundMaterialPath(prim);
    const std::string st =
        materialPath ? materials_.texcoordPrimvar(*materialPath) : std::string("st");
    std::optional<ConvertedMesh> mesh = convertMesh(prim, faceSets, st, material == nullptr);
    if (!mesh) {
      return;
    }
    if (!material) {
      material = sg::Material::make();
      material->lightingModel = sg::LightingModel::physicallyBased;
      if (mesh->displayColor) {
        material->diffuse.contents = mesh->displayColor->withAlpha(1.0);
        material->transparency = mesh->displayColor->alpha;
      }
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
    node.setGeometry(mesh->geometry);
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
  std::map<const sg::Material*, std::shared_ptr<sg::Material>> doubleSidedCopies_;
};

}  // namespace

std::shared_ptr<sg::Scene> convertStage(const Stage& stage, MaterialConverter& materials) {
  return SceneBuilder(stage, materials).build();
}

}  // namespace orvanel::loaders::usd
