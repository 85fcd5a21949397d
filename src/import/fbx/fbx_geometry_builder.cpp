#include "import/fbx/fbx_geometry_builder.h"

#include "import/fbx/fbx_corner_cache.h"
#include "import/fbx/fbx_material_builder.h"
#include "import/fbx/fbx_node_names.h"
#include "import/fbx/fbx_vertex_join.h"
#include "import/fbx/mesh_processing.h"
#include "platform/memory/huge_page_advice.h"

#include <algorithm>

namespace orvanel::import::fbx {

namespace {

// Writes three floats from `offset` on.
void put(std::vector<float>& data, std::size_t offset, const glm::dvec3& v) {
  float* out = data.data() + offset;
  out[0] = static_cast<float>(v.x);
  out[1] = static_cast<float>(v.y);
  out[2] = static_cast<float>(v.z);
}

glm::dvec3 normalised(const glm::dvec3& v) {
  const double length = glm::length(v);
  return length > 0.0 ? v / length : v;
}

bool materialHasImage(const sg::Material& material) {
  for (const sg::MaterialProperty* property :
       {&material.diffuse, &material.normal, &material.roughness, &material.metalness,
        &material.emission, &material.ambientOcclusion, &material.specular,
        &material.transparent}) {
    if (property->image()) {
      return true;
    }
  }
  return false;
}

const fbx::Material* slotMaterial(const fbx::Scene& scene, const fbx::Node& node,
                                  const fbx::Mesh& mesh, std::size_t slot) {
  if (slot < node.materials.size()) {
    return &scene.materials[node.materials[slot]];
  }
  if (slot < mesh.materials.size()) {
    return &scene.materials[mesh.materials[slot]];
  }
  return nullptr;
}

// Materials for every slot of the node's mesh, in slot order (at least one slot).
std::vector<FbxSlotMaterial> slotMaterials(const fbx::Scene& scene, const fbx::Node& node,
                                           const fbx::Mesh& mesh, const FbxBuildInputs& inputs,
                                           std::vector<std::string>* diagnostics) {
  const std::size_t slotCount = std::max<std::size_t>(
      1, node.materials.empty() ? mesh.materials.size() : node.materials.size());
  std::vector<FbxSlotMaterial> slots;
  slots.reserve(slotCount);
  for (std::size_t slot = 0; slot < slotCount; ++slot) {
    slots.push_back(
        materialForSlot(scene, mesh, slotMaterial(scene, node, mesh, slot), inputs, diagnostics));
  }
  return slots;
}

// Where each attribute sits in a vertex: position, normal, tangent, colour, UVs side by side.
struct VertexLayout {
  static constexpr std::size_t normalAt = 3;
  static constexpr std::size_t tangentAt = normalAt + 3;
  std::size_t colorAt = 0;
  std::size_t uvAt = 0;
  std::size_t stride = 0;
  std::size_t uvPasses = 0;
  // Floats of each attribute, in the order they sit in a vertex.
  std::vector<std::size_t> widths;
};

VertexLayout vertexLayout(const fbx::Mesh& mesh, std::size_t uvPasses) {
  VertexLayout layout;
  layout.colorAt = VertexLayout::tangentAt + (mesh.vertexTangent.exists ? 3 : 0);
  layout.uvAt = layout.colorAt + (mesh.vertexColor.exists ? 4 : 0);
  layout.stride = layout.uvAt + 2 * uvPasses;
  layout.uvPasses = uvPasses;
  layout.widths = {3, 3};
  if (mesh.vertexTangent.exists) {
    layout.widths.push_back(3);
  }
  if (mesh.vertexColor.exists) {
    layout.widths.push_back(4);
  }
  layout.widths.insert(layout.widths.end(), uvPasses, 2);
  return layout;
}

// What the vertex of one corner is computed from: the node's mesh in node space (authored) or
// in world space (skinned where the reader computed it).
struct CornerSource {
  const fbx::Node& node;
  const fbx::Mesh& mesh;
  bool authored;
  bool useSkinned;
  bool skinnedNormals;
  glm::dmat3 normalMatrix;
  glm::dmat3 worldDirection;
  glm::dmat3 nodeDirection;
  const VertexLayout& layout;

  const fbx::VertexAttribute<glm::dvec3>& positions() const {
    return useSkinned ? mesh.skinnedPosition : mesh.vertexPosition;
  }
};

// Writes the floats of corner `i` into `vertex` (the layout's stride of them).
void fillVertex(const CornerSource& source, std::uint32_t i, std::vector<float>& vertex) {
  const fbx::Mesh& mesh = source.mesh;
  const VertexLayout& layout = source.layout;
  glm::dvec3 position;
  if (source.authored) {
    position = glm::dvec3(source.node.geometryToNode * glm::dvec4(mesh.vertexPosition[i], 1.0));
  } else if (source.useSkinned) {
    position = mesh.skinnedPosition[i];
    if (mesh.skinnedIsLocal) {
      position = glm::dvec3(source.node.geometryToWorld * glm::dvec4(position, 1.0));
    }
  } else {
    position = glm::dvec3(source.node.geometryToWorld * glm::dvec4(mesh.vertexPosition[i], 1.0));
  }
  put(vertex, 0, position);

  glm::dvec3 normal;
  if (source.authored) {
    normal = mesh.vertexNormal.exists ? mesh.vertexNormal[i] : glm::dvec3(0, 1, 0);
    normal = normalised(source.normalMatrix * normal);
  } else if (source.skinnedNormals) {
    normal = mesh.skinnedNormal[i];
    if (mesh.skinnedIsLocal) {
      normal = source.worldDirection * normal;
    }
  } else {
    normal = mesh.vertexNormal.exists ? mesh.vertexNormal[i] : glm::dvec3(0, 1, 0);
    normal = source.worldDirection * normal;
  }
  put(vertex, VertexLayout::normalAt, normal);

  if (mesh.vertexTangent.exists) {
    const glm::dvec3 tangent = mesh.vertexTangent[i];
    put(vertex, VertexLayout::tangentAt,
        source.authored ? normalised(source.nodeDirection * tangent)
                        : source.worldDirection * tangent);
  }
  if (mesh.vertexColor.exists) {
    const glm::dvec4& color = mesh.vertexColor[i];
    for (std::size_t c = 0; c < 4; ++c) {
      vertex[layout.colorAt + c] = static_cast<float>(color[static_cast<int>(c)]);
    }
  }
  for (std::size_t set = 0; set < layout.uvPasses; ++set) {
    glm::dvec2 uv(0.0, 1.0);
    if (set < mesh.uvSets.size() && mesh.uvSets[set].uv.exists) {
      const glm::dvec2& value = mesh.uvSets[set].uv[i];
      uv = glm::dvec2(value.x, 1.0 - value.y);
    }
    vertex[layout.uvAt + 2 * set] = static_cast<float>(uv.x);
    vertex[layout.uvAt + 2 * set + 1] = static_cast<float>(uv.y);
  }
}

// The value index lists of every attribute besides the position that a corner's floats come
// from, in vertex order.
std::vector<std::span<const std::uint32_t>> otherValueIndices(const CornerSource& source) {
  const fbx::Mesh& mesh = source.mesh;
  std::vector<std::span<const std::uint32_t>> indices;
  if (source.skinnedNormals) {
    indices.emplace_back(mesh.skinnedNormal.indices);
  } else if (mesh.vertexNormal.exists) {
    indices.emplace_back(mesh.vertexNormal.indices);
  }
  if (mesh.vertexTangent.exists) {
    indices.emplace_back(mesh.vertexTangent.indices);
  }
  if (mesh.vertexColor.exists) {
    indices.emplace_back(mesh.vertexColor.indices);
  }
  for (std::size_t set = 0; set < source.layout.uvPasses; ++set) {
    if (set < mesh.uvSets.size() && mesh.uvSets[set].uv.exists) {
      indices.emplace_back(mesh.uvSets[set].uv.indices);
    }
  }
  return indices;
}

// Triangulates every face and gives each corner its vertex in `join`; returns the triangle
// corners of each material slot, in the mesh's order (all empty when no triangle results).
std::vector<std::vector<std::uint32_t>> joinCorners(const CornerSource& source,
                                                    std::size_t slotCount, FbxVertexJoin& join) {
  const fbx::Mesh& mesh = source.mesh;
  const fbx::VertexAttribute<glm::dvec3>& positions = source.positions();
  // Corners with the same value indices as an earlier corner take its vertex directly.
  std::vector<std::span<const std::uint32_t>> otherIndices = otherValueIndices(source);
  // When every attribute is given by control point (each index list is the positions' own), a
  // corner's floats follow from its control point alone: each control point used becomes one
  // vertex, in the order of its first corner, without joining by value.
  const bool byControlPoint =
      positions.values.size() < 0xffffffffu &&
      std::all_of(otherIndices.begin(), otherIndices.end(), [&](const auto& indices) {
        return std::equal(indices.begin(), indices.end(), positions.indices.begin(),
                          positions.indices.end());
      });
  constexpr std::uint32_t kNoVertex = 0xffffffffu;
  std::vector<std::uint32_t> pointVertices;
  if (byControlPoint) {
    memory::assignLarge(pointVertices, positions.values.size(), kNoVertex);
    otherIndices.clear();
  }
  FbxCornerCache cache(byControlPoint ? std::span<const std::uint32_t>() : positions.indices,
                       byControlPoint ? 0 : positions.values.size(), std::move(otherIndices));
  std::vector<std::vector<std::uint32_t>> slotIndices(slotCount);
  if (slotCount == 1) {
    memory::reserveLarge(slotIndices[0], mesh.numTriangles * 3);
  }
  std::vector<std::uint32_t> corners(std::max<std::size_t>(3, 3 * mesh.maxFaceTriangles));
  std::vector<float> vertex(source.layout.stride);
  std::size_t cornersWritten = 0;

  for (std::size_t face = 0; face < mesh.faces.size(); ++face) {
    const std::size_t triangles = fbx::triangulateFace(mesh, mesh.faces[face], corners);
    if (triangles == 0 || cornersWritten + 3 * triangles > mesh.numTriangles * 3) {
      continue;
    }
    std::size_t slot = face < mesh.faceMaterial.size() ? mesh.faceMaterial[face] : 0;
    if (slot >= slotCount) {
      slot = 0;
    }
    for (std::size_t k = 0; k < 3 * triangles; ++k) {
      const std::uint32_t i = corners[k];
      std::uint32_t* pointVertex = byControlPoint ? &pointVertices[positions.indices[i]] : nullptr;
      if (pointVertex != nullptr && *pointVertex != kNoVertex) {
        slotIndices[slot].push_back(*pointVertex);
        ++cornersWritten;
        continue;
      }
      if (const std::optional<std::uint32_t> known = cache.find(i)) {
        slotIndices[slot].push_back(*known);
        ++cornersWritten;
        continue;
      }
      fillVertex(source, i, vertex);
      if (pointVertex != nullptr) {
        *pointVertex = join.append(vertex);
        slotIndices[slot].push_back(*pointVertex);
        ++cornersWritten;
        continue;
      }
      const std::uint32_t index = join.add(vertex);
      cache.remember(i, index);
      slotIndices[slot].push_back(index);
      ++cornersWritten;
    }
  }
  return slotIndices;
}

// The geometry of the joined vertices: one source per attribute, one triangle element per slot
// that received triangles, with the slot's material.
std::shared_ptr<sg::Geometry> assembleGeometry(
    const fbx::Mesh& mesh, const VertexLayout& layout, FbxVertexJoin& join,
    std::vector<std::vector<std::uint32_t>>& slotIndices, const std::vector<FbxSlotMaterial>& slots,
    bool* usedFallback, std::vector<std::shared_ptr<sg::Material>>* materials) {
  std::vector<std::shared_ptr<sg::GeometrySource>> sources;
  std::size_t column = 0;
  sources.push_back(
      sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3, join.takeColumn(column++)));
  sources.push_back(
      sg::GeometrySource::make(sg::GeometrySemantic::normal, 3, join.takeColumn(column++)));
  if (mesh.vertexTangent.exists) {
    sources.push_back(
        sg::GeometrySource::make(sg::GeometrySemantic::tangent, 3, join.takeColumn(column++)));
  }
  if (mesh.vertexColor.exists) {
    sources.push_back(
        sg::GeometrySource::make(sg::GeometrySemantic::color, 4, join.takeColumn(column++)));
  }
  for (std::size_t set = 0; set < layout.uvPasses; ++set) {
    sources.push_back(sg::GeometrySource::make(sg::GeometrySemantic::texcoord, 2,
                                               join.takeColumn(column++), static_cast<int>(set)));
  }
  std::vector<std::shared_ptr<sg::GeometryElement>> elements;
  std::vector<std::shared_ptr<sg::Material>> elementMaterials;
  for (std::size_t slot = 0; slot < slotIndices.size(); ++slot) {
    if (slotIndices[slot].empty()) {
      continue;
    }
    elements.push_back(
        sg::GeometryElement::make(sg::PrimitiveType::triangles, std::move(slotIndices[slot])));
    elementMaterials.push_back(slots[slot].material);
    if (slots[slot].usesFallbackDiffuse && usedFallback) {
      *usedFallback = true;
    }
  }
  auto geometry = sg::Geometry::make(std::move(sources), std::move(elements));
  geometry->setMaterials(elementMaterials);
  if (materials) {
    *materials = std::move(elementMaterials);
  }
  return geometry;
}

}  // namespace

std::shared_ptr<sg::Geometry> geometryForMeshNode(
    const fbx::Scene& scene, const fbx::Node& node, const FbxBuildInputs& inputs,
    std::vector<std::string>* diagnostics, bool authored, bool* usedFallback,
    std::vector<std::shared_ptr<sg::Material>>* materials) {
  if (!node.mesh) {
    return nullptr;
  }
  const fbx::Mesh& mesh = scene.meshes[*node.mesh];
  if (mesh.faces.empty() || !mesh.vertexPosition.exists) {
    return nullptr;
  }

  // Materials for every slot come first, so their notices precede the mesh's own.
  const std::vector<FbxSlotMaterial> slots = slotMaterials(scene, node, mesh, inputs, diagnostics);
  if (diagnostics && !mesh.blendDeformers.empty()) {
    diagnostics->push_back("FBX mesh '" + sceneNodeNameForFbxNode(scene, node) + "' contains " +
                           std::to_string(mesh.blendDeformers.size()) +
                           " blend shape deformer(s); morph targets are rendered in their base "
                           "state.");
  }

  // Without UV sets, coordinates are written only where a material samples an image: they are
  // all (0, 1) then, while the renderer reads (0, 0) where a geometry has none.
  const bool samplesImages = std::any_of(slots.begin(), slots.end(), [](const auto& slot) {
    return materialHasImage(*slot.material);
  });
  const VertexLayout layout =
      vertexLayout(mesh, mesh.uvSets.empty() ? (samplesImages ? 1 : 0) : mesh.uvSets.size());
  const CornerSource source{node,
                            mesh,
                            authored,
                            !authored && mesh.skinnedPosition.exists,
                            !authored && mesh.skinnedNormal.exists,
                            glm::transpose(glm::inverse(glm::dmat3(node.geometryToNode))),
                            glm::dmat3(node.geometryToWorld),
                            glm::dmat3(node.geometryToNode),
                            layout};
  // Equal corners share one vertex; a mesh's corners mostly meet at its control points.
  FbxVertexJoin join(layout.widths, mesh.vertexPosition.values.size());
  std::vector<std::vector<std::uint32_t>> slotIndices = joinCorners(source, slots.size(), join);
  if (std::all_of(slotIndices.begin(), slotIndices.end(),
                  [](const auto& indices) { return indices.empty(); })) {
    return nullptr;
  }
  return assembleGeometry(mesh, layout, join, slotIndices, slots, usedFallback, materials);
}

}  // namespace orvanel::import::fbx
