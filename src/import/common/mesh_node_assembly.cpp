/*
 * Turns the flat arrays a simple model reader fills into one scene-graph node, with helpers such
 * readers share. makeMeshNode moves each non-empty array into a geometry source, positions first,
 * picks one element (sequential points, sequential triangles or indexed triangles) and wraps
 * geometry and material in a node; chargeMeshNode charges what such a node adds, and
 * triangleNormal scales its cross product with normalizeSafe.
 */
#include "import/common/mesh_node_assembly.h"

#include <cmath>

#include "platform/scene/geometry.h"

namespace orvanel::import::detail {

// Whatever count the caller passes is charged under the triangles measure, on top of one node and
// one element.
void chargeMeshNode(memory::WorkBudget& budget, std::uint64_t primitives) {
  budget.charge(memory::WorkBudget::Measure::nodes, 1);
  budget.charge(memory::WorkBudget::Measure::elements, 1);
  budget.charge(memory::WorkBudget::Measure::triangles, primitives);
}

std::shared_ptr<sg::Node> makeMeshNode(MeshArrays arrays, const std::optional<std::string>& name,
                                       std::shared_ptr<sg::Material> material) {
  // Taken before positions are moved out below; integer division drops a trailing partial vertex,
  // so 13 floats count as 4 vertices.
  const std::size_t vertexCount = arrays.positions.size() / 3;
  std::vector<std::shared_ptr<sg::GeometrySource>> sources;
  sources.push_back(
      sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3, std::move(arrays.positions)));
  if (!arrays.normals.empty()) {
    sources.push_back(
        sg::GeometrySource::make(sg::GeometrySemantic::normal, 3, std::move(arrays.normals)));
  }
  if (!arrays.colors.empty()) {
    sources.push_back(
        sg::GeometrySource::make(sg::GeometrySemantic::color, 4, std::move(arrays.colors)));
  }
  if (!arrays.texcoords.empty()) {
    sources.push_back(
        sg::GeometrySource::make(sg::GeometrySemantic::texcoord, 2, std::move(arrays.texcoords)));
  }
  std::shared_ptr<sg::GeometryElement> element;
  // Points are tested first, so arrays with both flags set become a point element; both sequential
  // cases ignore `triangles`.
  if (arrays.points) {
    element = sg::GeometryElement::makeSequential(sg::PrimitiveType::point,
                                                  static_cast<std::uint32_t>(vertexCount));
    usePointCloudSize(*element);
  } else if (arrays.consecutiveTriangles) {
    element = sg::GeometryElement::makeSequential(sg::PrimitiveType::triangles,
                                                  static_cast<std::uint32_t>(vertexCount));
  } else {
    element = sg::GeometryElement::make(sg::PrimitiveType::triangles, std::move(arrays.triangles));
  }
  auto geometry = sg::Geometry::make(std::move(sources), {std::move(element)});
  geometry->name = name;
  geometry->setMaterials({std::move(material)});
  auto node = sg::Node::make();
  // The geometry always takes `name`, empty or not, while the node is named only when one is
  // given.
  if (name) {
    node->setName(*name);
  }
  node->setGeometry(std::move(geometry));
  return node;
}

std::shared_ptr<sg::Material> whiteLambertMaterial() {
  auto material = sg::Material::make();
  material->lightingModel = sg::LightingModel::lambert;
  material->diffuse.contents = sg::Color::white();
  material->specular.contents = sg::Color::white();
  material->isDoubleSided = true;
  return material;
}

void usePointCloudSize(sg::GeometryElement& element) {
  element.setPointSize(4.0);
  element.setMinimumPointScreenSpaceRadius(1.0);
  element.setMaximumPointScreenSpaceRadius(2.0);
}

void normalizeSafe(float* vector) {
  const float length =
      std::sqrt(vector[0] * vector[0] + vector[1] * vector[1] + vector[2] * vector[2]);
  // A NaN length fails this test as zero does, so either vector is left unchanged; (3, 4, 0) has
  // length 5 and becomes (0.6, 0.8, 0).
  if (length > 0.0f) {
    const float inverse = 1.0f / length;
    vector[0] *= inverse;
    vector[1] *= inverse;
    vector[2] *= inverse;
  }
}

void triangleNormal(const float* a, const float* b, const float* c, float* normal) {
  // The same single-precision steps as the normals the model readers generated before, so
  // that shading stays the same to the bit: a cross product, then a multiplication by the
  // reciprocal of its length.
  const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  // For a = (0,0,0), b = (1,0,0), c = (0,1,0), u × v gives (0, 0, 1); collinear points give (0, 0,
  // 0), which normalizeSafe leaves as it is.
  normal[0] = u[1] * v[2] - u[2] * v[1];
  normal[1] = u[2] * v[0] - u[0] * v[2];
  normal[2] = u[0] * v[1] - u[1] * v[0];
  normalizeSafe(normal);
}

}  // namespace orvanel::import::detail
