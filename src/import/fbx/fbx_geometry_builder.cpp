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
  // Without UV sets, coordinates are written only where a material samples an image: they are
  // all (0, 1) then, while the renderer reads (0, 0) where a geometry has none.
  const bool samplesImages = std::any_of(slots.begin(), slots.end(), [](const auto& slot) {
    return materialHasImage(*slot.material);
  });
  const std::size_t uvPasses = mesh.uvSets.empty() ? (samplesImages ? 1 : 0) : mesh.uvSets.size();

  // Every vertex is its attributes side by side: position, normal, tangent, colour, UVs.
  const std::size_t normalAt = 3;
  const std::size_t tangentAt = normalAt + 3;
  const std::size_t colorAt = tangentAt + (mesh.vertexTangent.exists ? 3 : 0);
  const std::size_t uvAt = colorAt + (mesh.vertexColor.exists ? 4 : 0);
  const std::size_t stride = uvAt + 2 * uvPasses;
  std::vector<float> vertex(stride);
  // Equal corners share one vertex; a mesh's corners mostly meet at its control points.
  std::vector<std::size_t> widths{3, 3};
  if (mesh.vertexTangent.exists) {
    widths.push_back(3);
  }
  if (mesh.vertexColor.exists) {
    widths.push_back(4);
  }
  widths.insert(widths.end(), uvPasses, 2);
  FbxVertexJoin join(widths, mesh.vertexPosition.values.size());
  // Corners with the same value indices as an earlier corner take its vertex directly.
  const fbx::VertexAttribute<glm::dvec3>& positions =
      useSkinned ? mesh.skinnedPosition : mesh.vertexPosition;
  std::vector<std::span<const std::uint32_t>> otherIndices;
  if (skinnedNormals) {
    otherIndices.emplace_back(mesh.skinnedNormal.indices);
  } else if (mesh.vertexNormal.exists) {
    otherIndices.emplace_back(mesh.vertexNormal.indices);
  }
  if (mesh.vertexTangent.exists) {
    otherIndices.emplace_back(mesh.vertexTangent.indices);
  }
  if (mesh.vertexColor.exists) {
    otherIndices.emplace_back(mesh.vertexColor.indices);
  }
  for (std::size_t set = 0; set < uvPasses; ++set) {
    if (set < mesh.uvSets.size() && mesh.uvSets[set].uv.exists) {
      otherIndices.emplace_back(mesh.uvSets[set].uv.indices);
    }
  }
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
      put(vertex, 0, position);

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
      put(vertex, normalAt, normal);

      if (mesh.vertexTangent.exists) {
        const glm::dvec3 tangent = mesh.vertexTangent[i];
        put(vertex, tangentAt,
            authored ? normalised(nodeDirection * tangent) : worldDirection * tangent);
      }
      if (mesh.vertexColor.exists) {
        const glm::dvec4& color = mesh.vertexColor[i];
        for (std::size_t c = 0; c < 4; ++c) {
          vertex[colorAt + c] = static_cast<float>(color[static_cast<int>(c)]);
        }
      }
      for (std::size_t set = 0; set < uvPasses; ++set) {
        glm::dvec2 uv(0.0, 1.0);
        if (set < mesh.uvSets.size() && mesh.uvSets[set].uv.exists) {
          const glm::dvec2& value = mesh.uvSets[set].uv[i];
          uv = glm::dvec2(value.x, 1.0 - value.y);
        }
        vertex[uvAt + 2 * set] = static_cast<float>(uv.x);
        vertex[uvAt + 2 * set + 1] = static_cast<float>(uv.y);
      }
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
  if (cornersWritten == 0) {
    return nullptr;
  }
  std::vector<std::uint32_t>().swap(corners);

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
  for (std::size_t set = 0; set < uvPasses; ++set) {
    sources.push_back(sg::GeometrySource::make(sg::GeometrySemantic::texcoord, 2,
                                               join.takeColumn(column++), static_cast<int>(set)));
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

}  // namespace orvanel::import::fbx
