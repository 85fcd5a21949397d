/*
 * Turns decoded SceneRecords into a scene graph with a Converter used once. convert walks the node
 * records depth-first from record 0, filling each node and taking its geometries and materials
 * from caches keyed by record index. It then attaches skinners once every node exists, and last
 * adds the children that the caller's reference service returns for reference nodes. Geometries
 * and materials are made on first use and shared after that. A node whose accumulated opacity is
 * below 1 gets a cached copy of its geometry whose materials are copies with faded transparency.
 */
#include "import/scn/detail/scene_conversion.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "import/scn/detail/archive_problem.h"
#include "platform/scene/parametric_shapes.h"
#include "platform/scene/scene_graph_error.h"

namespace orvanel::import::scn::detail {
namespace {

// Holds the caches of one conversion and references to the records and services, which must
// outlive it; convertScene makes one and uses it once.
class Converter {
 public:
  Converter(const SceneRecords& records, const ConversionServices& services)
      : records_(records), services_(services) {}

  std::shared_ptr<sg::Scene> convert() {
    auto scene = sg::Scene::make();
    scene->setUpAxis(records_.upAxis);
    // With no node records, the scene is returned with only its up axis set.
    if (records_.nodes.empty()) {
      return scene;
    }
    std::vector<std::shared_ptr<sg::Node>> nodes(records_.nodes.size());
    // The archive's root node becomes the scene's root node.
    nodes[0] = scene->rootNode();
    // A node record waiting to be visited, with the opacity accumulated over its ancestors.
    struct Pending {
      std::size_t record;
      double opacity;
    };
    std::vector<Pending> stack{{0, 1.0}};
    std::vector<std::size_t> references;
    while (!stack.empty()) {
      const Pending current = stack.back();
      stack.pop_back();
      const NodeRecord& record = records_.nodes[current.record];
      auto& node = nodes[current.record];
      if (!node) {
        node = sg::Node::make();
      }
      // Opacity compounds down the tree: a parent at 0.5 pushes its children with 0.5, and a child
      // record of 0.5 then fills its node with 0.25.
      const double opacity = current.opacity * record.opacity;
      fillNode(*node, record, opacity);
      // Each child's node is made and attached here, in record order, before the child is visited,
      // so its own visit only fills it.
      for (std::size_t child : record.children) {
        nodes[child] = sg::Node::make();
        node->addChild(nodes[child]);
      }
      // Children are visited in order.
      for (auto child = record.children.rbegin(); child != record.children.rend(); ++child) {
        // Children are pushed back to front, so for children [3, 4, 5] the stack pops 3 first and
        // the walk is depth-first in record order.
        stack.push_back({*child, opacity});
      }
      // Reference nodes are only noted during the walk; their content is added after it.
      if (record.reference) {
        references.push_back(current.record);
      }
    }
    // Skinners wait until the walk ends because their bones and skeleton may be nodes that are
    // visited after the skinned node.
    for (std::size_t i = 0; i < records_.nodes.size(); ++i) {
      if (const auto& skinner = records_.nodes[i].skinner) {
        nodes[i]->setSkinner(makeSkinner(*skinner, nodes));
      }
    }
    // Referenced scenes come last, so the archive's own nodes are complete when they arrive.
    for (std::size_t record : references) {
      // Each node the service returns becomes a child of the reference node; an empty result adds
      // nothing.
      for (const auto& content :
           services_.reference(*records_.nodes[record].reference, records_.nodes[record].name)) {
        nodes[record]->addChild(content);
      }
    }
    return scene;
  }

 private:
  // Copies the record's plain state onto the node and attaches its parts; only the geometry is
  // affected by the accumulated opacity.
  void fillNode(sg::Node& node, const NodeRecord& record, double opacity) {
    node.setName(record.name);
    node.setTransform(record.transform);
    node.setHidden(record.hidden);
    node.setRenderingOrder(record.renderingOrder);
    node.setCategoryBitMask(record.categoryBitMask);
    node.setCastsShadow(record.castsShadow);
    if (record.geometry) {
      node.setGeometry(geometry(*record.geometry, opacity));
    }
    if (record.light) {
      node.setLight(makeLight(*record.light));
    }
    if (record.camera) {
      node.setCamera(makeCamera(*record.camera));
    }
    if (record.morpher) {
      auto morpher = sg::Morpher::make();
      for (std::size_t target : record.morpher->targets) {
        // Morph targets are taken at full opacity, so they are always the shared geometries, never
        // faded copies.
        morpher->targets.push_back(geometry(target, 1.0));
      }
      morpher->weights = record.morpher->weights;
      node.setMorpher(std::move(morpher));
    }
    for (const sg::NodeAnimation& animation : record.animations) {
      node.addAnimation(animation.key, animation.duration);
    }
  }

  // Returns the geometry of record index, made once and shared. Below full opacity it returns a
  // copy cached by index and exact opacity, with copied materials whose transparency is
  // multiplied: 0.8 at opacity 0.5 becomes 0.4. Nodes with the same geometry and the same opacity
  // share one copy.
  std::shared_ptr<sg::Geometry> geometry(std::size_t index, double opacity) {
    std::shared_ptr<sg::Geometry>& made = geometries_[index];
    if (!made) {
      made = makeGeometry(records_.geometries[index]);
    }
    if (opacity >= 1.0) {
      return made;
    }
    // A see-through node draws its own copies of the materials.
    auto key = std::make_pair(index, opacity);
    auto& faded = fadedGeometries_[key];
    if (!faded) {
      faded = made->copy();
      std::vector<std::shared_ptr<sg::Material>> materials;
      for (const auto& material : made->materials()) {
        auto copy = material->copy();
        copy->transparency *= opacity;
        materials.push_back(std::move(copy));
      }
      faded->setMaterials(std::move(materials));
    }
    return faded;
  }

  // Builds a primitive through the parametric shapes, or else a mesh from its sources and
  // elements, then attaches its materials from the shared cache in record order.
  std::shared_ptr<sg::Geometry> makeGeometry(const GeometryRecord& record) {
    std::shared_ptr<sg::Geometry> geometry;
    if (record.shape) {
      geometry = makeShape(*record.shape);
    } else {
      std::vector<std::shared_ptr<sg::GeometrySource>> sources;
      std::vector<std::shared_ptr<sg::GeometryElement>> elements;
      try {
        for (const SourceRecord& source : record.sources) {
          sources.push_back(sg::GeometrySource::make(source.semantic, source.componentsPerVector,
                                                     source.data, source.setIndex));
        }
        for (const ElementRecord& element : record.elements) {
          auto made =
              sg::GeometryElement::make(element.type, element.indices, element.polygonVertexCounts);
          made->setPointSize(element.pointSize);
          made->setMinimumPointScreenSpaceRadius(element.minimumPointScreenSpaceRadius);
          made->setMaximumPointScreenSpaceRadius(element.maximumPointScreenSpaceRadius);
          elements.push_back(std::move(made));
        }
        geometry = sg::Geometry::make(std::move(sources), std::move(elements));
      } catch (const sg::SceneGraphError& error) {
        throw ArchiveProblem("a geometry is inconsistent (" + error.description() + ")");
      }
    }
    geometry->name = record.name;
    std::vector<std::shared_ptr<sg::Material>> materials;
    for (std::size_t material : record.materials) {
      materials.push_back(this->material(material));
    }
    geometry->setMaterials(std::move(materials));
    return geometry;
  }

  static std::shared_ptr<sg::Geometry> makeShape(const ShapeRecord& s) {
    switch (s.kind) {
      case ShapeKind::box:
        return sg::makeBox(s.width, s.height, s.length, s.chamferRadius, s.chamferSegments);
      case ShapeKind::sphere:
        return sg::makeSphere(s.radius, s.segments);
      case ShapeKind::cylinder:
        return sg::makeCylinder(s.radius, s.height, s.radialSegments, s.heightSegments);
      case ShapeKind::cone:
        return sg::makeCone(s.topRadius, s.bottomRadius, s.height, s.radialSegments,
                            s.heightSegments);
      case ShapeKind::capsule:
        return sg::makeCapsule(s.capRadius, s.height, s.radialSegments, s.capSegments);
      case ShapeKind::tube:
        return sg::makeTube(s.innerRadius, s.outerRadius, s.height, s.radialSegments,
                            s.heightSegments);
      case ShapeKind::torus:
        return sg::makeTorus(s.ringRadius, s.pipeRadius, s.ringSegments, s.pipeSegments);
      case ShapeKind::plane:
        return sg::makePlane(s.width, s.height, s.widthSegments, s.heightSegments);
      case ShapeKind::pyramid:
        return sg::makePyramid(s.width, s.height, s.length);
    }
    // Reached only for a kind value outside the enumerators; it yields a unit box with chamfer
    // radius 0.
    return sg::makeBox(1.0, 1.0, 1.0, 0.0);
  }

  // Made once for each material record and shared by every geometry that names it.
  std::shared_ptr<sg::Material> material(std::size_t index) {
    std::shared_ptr<sg::Material>& made = materials_[index];
    if (made) {
      return made;
    }
    const MaterialRecord& record = records_.materials[index];
    made = sg::Material::make();
    made->name = record.name;
    made->lightingModel = record.lightingModel;
    // Pairs each property record with the material slot it fills, so all eight slots go through
    // one loop.
    const std::pair<const PropertyRecord&, sg::MaterialProperty&> slots[] = {
        {record.diffuse, made->diffuse},     {record.normal, made->normal},
        {record.roughness, made->roughness}, {record.metalness, made->metalness},
        {record.emission, made->emission},   {record.ambientOcclusion, made->ambientOcclusion},
        {record.specular, made->specular},   {record.transparent, made->transparent},
    };
    for (const auto& [from, to] : slots) {
      fillProperty(to, from);
    }
    made->transparency = record.transparency;
    made->transparencyMode = record.transparencyMode;
    made->blendMode = record.blendMode;
    made->fillMode = record.fillMode;
    made->cullMode = record.cullMode;
    made->isDoubleSided = record.doubleSided;
    made->readsFromDepthBuffer = record.readsFromDepthBuffer;
    made->writesToDepthBuffer = record.writesToDepthBuffer;
    made->shininess = record.shininess;
    return made;
  }

  // Empty contents leave the slot's contents as the material was made; textures come through
  // services.texture. The sampling settings are copied in every case.
  void fillProperty(sg::MaterialProperty& to, const PropertyRecord& from) {
    if (const auto* color = std::get_if<sg::Color>(&from.contents)) {
      to.contents = *color;
    } else if (const auto* number = std::get_if<double>(&from.contents)) {
      to.contents = *number;
    } else if (const auto* texture = std::get_if<TexturePath>(&from.contents)) {
      to.contents = services_.texture(texture->path);
    }
    to.intensity = from.intensity;
    to.wrapS = from.wrapS;
    to.wrapT = from.wrapT;
    to.mappingChannel = from.mappingChannel;
    to.contentsTransform = from.contentsTransform;
  }

  static std::shared_ptr<sg::Light> makeLight(const LightRecord& record) {
    auto light = sg::Light::make(record.type);
    light->name = record.name;
    light->color = record.color;
    light->intensity = record.intensity;
    light->castsShadow = record.castsShadow;
    light->spotInnerAngle = record.spotInnerAngle;
    light->spotOuterAngle = record.spotOuterAngle;
    return light;
  }

  static std::shared_ptr<sg::Camera> makeCamera(const CameraRecord& record) {
    auto camera = sg::Camera::make();
    camera->name = record.name;
    camera->fieldOfView = record.fieldOfView;
    camera->zNear = record.zNear;
    camera->zFar = record.zFar;
    camera->usesOrthographicProjection = record.usesOrthographicProjection;
    camera->orthographicScale = record.orthographicScale;
    return camera;
  }

  // Looks bones and skeleton up by index in the finished node list, so it runs only after the
  // walk.
  static std::shared_ptr<sg::Skinner> makeSkinner(
      const SkinnerRecord& record, const std::vector<std::shared_ptr<sg::Node>>& nodes) {
    auto skinner = sg::Skinner::make();
    for (std::size_t bone : record.bones) {
      skinner->bones.push_back(nodes[bone]);
    }
    if (record.skeleton) {
      skinner->setSkeleton(nodes[*record.skeleton]);
    }
    skinner->boneInverseBindTransforms = record.boneInverseBindTransforms;
    return skinner;
  }

  // XORs the index hash with the opacity hash shifted one bit; the opacity is hashed as its exact
  // double, to match the exact key comparison.
  struct PairHash {
    std::size_t operator()(const std::pair<std::size_t, double>& key) const {
      return std::hash<std::size_t>()(key.first) ^ (std::hash<double>()(key.second) << 1);
    }
  };

  const SceneRecords& records_;
  const ConversionServices& services_;
  std::unordered_map<std::size_t, std::shared_ptr<sg::Geometry>> geometries_;
  std::unordered_map<std::pair<std::size_t, double>, std::shared_ptr<sg::Geometry>, PairHash>
      fadedGeometries_;
  std::unordered_map<std::size_t, std::shared_ptr<sg::Material>> materials_;
};

}  // namespace

// Caches last for this one call; an ArchiveProblem from inconsistent geometry goes on to the
// caller.
std::shared_ptr<sg::Scene> convertScene(const SceneRecords& records,
                                        const ConversionServices& services) {
  return Converter(records, services).convert();
}

}  // namespace orvanel::import::scn::detail
