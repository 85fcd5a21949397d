#include "import/fbx/fbx_geometry_builder.h"

#include "import/fbx/fbx_fallback_names.h"
#include "import/fbx/fbx_material_builder.h"
#include "import/fbx/mesh_processing.h"

#include <algorithm>

namespace orvanel {

namespace {

// Writes vector `index` of a three-component array sized in advance.
void put(std::vector<float>& data, std::size_t index, const glm::dvec3& v) {
  float* out = data.data() + 3 * index;
  out[0] = static_cast<float>(v.x);
  out[1] = static_cast<float>(v.y);
  out[2] = static_cast<float>(v.z);
}

glm::dvec3 normalised(const glm::dvec3& v) {
  const double length = glm::length(v);
  return length > 0.0 ? v / length : v;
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
  const std::size_t slotCount = std::max<std::size_t>(
      1, node.materials.empty() ? mesh.materials.size() : node.materials.size());
  std::vector<FbxSlotMaterial> slots;
  slots.reserve(slotCount);
  for (std::size_t slot = 0; slot < slotCount; ++slot) {
    slots.push_back(
        materialForSlot(scene, mesh, slotMaterial(scene, node, mesh, slot), inputs, diagnostics));
  }

  std::vector<std::uint32_t> corners(std::max<std::size_t>(3, 3 * mesh.maxFaceTriangles));
  const glm::dmat3 normalMatrix = glm::transpose(glm::inverse(glm::dmat3(node.geometryToNode)));
  if (diagnostics && !mesh.blendDeformers.empty()) {
    diagnostics->push_back("FBX mesh '" + sceneNodeNameForFbxNode(scene, node) + "' contains " +
                           std::to_string(mesh.blendDeformers.size()) +
                           " blend shape deformer(s); morph targets are rendered in their base "
                           "state.");
  }

  const bool useSkinned = !authored && mesh.skinnedPosition.exists;
  const bool skinnedNormals = !authored && mesh.skinnedNormal.exists;
  const glm::dmat3 worldDirection(node.geometryToWorld);
  const glm::dmat3 nodeDirection(node.geometryToNode);
  const std::size_t uvPasses = std::max<std::size_t>(1, mesh.uvSets.size());

  std::vector<float> positions;
  std::vector<float> normals;
  std::vector<float> tangents;
  std::vector<float> colors;
  std::vector<std::vector<float>> texcoords(uvPasses);
  std::vector<std::vector<std::uint32_t>> slotIndices(slotCount);
  // Every face of n ≥ 3 corners gives n − 2 triangles, so the corner count is known up front;
  // the arrays are cut to the corners actually written at the end.
  const std::size_t cornerCount = mesh.numTriangles * 3;
  positions.resize(cornerCount * 3);
  normals.resize(cornerCount * 3);
  if (mesh.vertexTangent.exists) {
    tangents.resize(cornerCount * 3);
  }
  if (mesh.vertexColor.exists) {
    colors.resize(cornerCount * 4);
  }
  for (std::vector<float>& set : texcoords) {
    set.resize(cornerCount * 2);
  }
  if (slotCount == 1) {
    slotIndices[0].reserve(cornerCount);
  }
  std::uint32_t corner = 0;

  for (std::size_t face = 0; face < mesh.faces.size(); ++face) {
    const std::size_t triangles = fbx::triangulateFace(mesh, mesh.faces[face], corners);
    if (triangles == 0 || corner + 3 * triangles > cornerCount) {
      continue;
    }
    std::size_t slot = face < mesh.faceMaterial.size() ? mesh.faceMaterial[face] : 0;
    if (slot >= slotCount) {
      slot = 0;
    }
    for (std::size_t k = 0; k < 3 * triangles; ++k) {
      const std::uint32_t i = corners[k];
      glm::dvec3 position;
      if (authored) {
        position = glm::dvec3(node.geometryToNode * glm::dvec4(mesh.vertexPosition[i], 1.0));
      } else if (useSkinned) {
        position = mesh.skinnedPosition[i];
        if (mesh.skinnedIsLocal) {
          position = glm::dvec3(node.geometryToWorld * glm::dvec4(position, 1.0));
        }
      } else {
        position = glm::dvec3(node.geometryToWorld * glm::dvec4(mesh.vertexPosition[i], 1.0));
      }
      put(positions, corner, position);

      glm::dvec3 normal;
      if (authored) {
        normal = mesh.vertexNormal.exists ? mesh.vertexNormal[i] : glm::dvec3(0, 1, 0);
        normal = normalised(normalMatrix * normal);
      } else if (skinnedNormals) {
        normal = mesh.skinnedNormal[i];
        if (mesh.skinnedIsLocal) {
          normal = worldDirection * normal;
        }
      } else {
        normal = mesh.vertexNormal.exists ? mesh.vertexNormal[i] : glm::dvec3(0, 1, 0);
        normal = worldDirection * normal;
      }
      put(normals, corner, normal);

      if (mesh.vertexTangent.exists) {
        const glm::dvec3 tangent = mesh.vertexTangent[i];
        put(tangents, corner,
            authored ? normalised(nodeDirection * tangent) : worldDirection * tangent);
      }
      if (mesh.vertexColor.exists) {
        const glm::dvec4& color = mesh.vertexColor[i];
        for (int c = 0; c < 4; ++c) {
          colors[4 * corner + static_cast<std::size_t>(c)] = static_cast<float>(color[c]);
        }
      }
      for (std::size_t set = 0; set < uvPasses; ++set) {
        glm::dvec2 uv(0.0, 1.0);
        if (set < mesh.uvSets.size() && mesh.uvSets[set].uv.exists) {
          const glm::dvec2& value = mesh.uvSets[set].uv[i];
          uv = glm::dvec2(value.x, 1.0 - value.y);
        }
        texcoords[set][2 * corner] = static_cast<float>(uv.x);
        texcoords[set][2 * corner + 1] = static_cast<float>(uv.y);
      }
      slotIndices[slot].push_back(corner++);
    }
  }
  if (corner == 0) {
    return nullptr;
  }
  positions.resize(std::size_t{corner} * 3);
  normals.resize(std::size_t{corner} * 3);
  if (mesh.vertexTangent.exists) {
    tangents.resize(std::size_t{corner} * 3);
  }
  if (mesh.vertexColor.exists) {
    colors.resize(std::size_t{corner} * 4);
  }
  for (std::vector<float>& set : texcoords) {
    set.resize(std::size_t{corner} * 2);
  }

  std::vector<std::shared_ptr<sg::GeometrySource>> sources;
  sources.push_back(
      sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3, std::move(positions)));
  sources.push_back(sg::GeometrySource::make(sg::GeometrySemantic::normal, 3, std::move(normals)));
  if (mesh.vertexTangent.exists) {
    sources.push_back(
        sg::GeometrySource::make(sg::GeometrySemantic::tangent, 3, std::move(tangents)));
  }
  if (mesh.vertexColor.exists) {
    sources.push_back(sg::GeometrySource::make(sg::GeometrySemantic::color, 4, std::move(colors)));
  }
  for (std::size_t set = 0; set < uvPasses; ++set) {
    sources.push_back(sg::GeometrySource::make(sg::GeometrySemantic::texcoord, 2,
                                               std::move(texcoords[set]), static_cast<int>(set)));
  }
  std::vector<std::shared_ptr<sg::GeometryElement>> elements;
  std::vector<std::shared_ptr<sg::Material>> elementMaterials;
  for (std::size_t slot = 0; slot < slotCount; ++slot) {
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

}  // namespace orvanel
