/*
 * Turns an Assimp scene into the sg scene graph. SceneConverter walks the Assimp node tree with an
 * explicit stack, building one scene node per Assimp node and a map from names to nodes. Only once
 * the whole tree exists does it attach meshes, because skinned meshes find their bones by name.
 * Cameras, lights and animations are attached the same way. GeometryAssembler merges each node's
 * meshes through VertexArrays and caches the results. Nodes, triangles and elements are charged to
 * the optional WorkBudget as they are built, and cancellation is checked once per mesh.
 */
#include "import/assimp/assimp_scene_conversion.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <assimp/scene.h>

#include "import/common/mesh_node_assembly.h"
#include "platform/process/process_cancellation.h"
#include "platform/scene/linear_blend_skinning.h"
#include "platform/scene/node.h"

namespace orvanel::import::assimp::detail {
namespace {

// glm's constructor takes values column by column, so each group of four here (a1, b1, c1, d1
// first) is one Assimp column, which transposes Assimp's row-major storage.
glm::dmat4 toMatrix(const aiMatrix4x4& m) {
  // Assimp matrices are row-major with the translation in the fourth column.
  return glm::dmat4(m.a1, m.b1, m.c1, m.d1, m.a2, m.b2, m.c2, m.d2, m.a3, m.b3, m.c3, m.d3, m.a4,
                    m.b4, m.c4, m.d4);
}

// Callers pass kind + 1, so the size is 1 to 4 here; any size of four or more maps to a polygon.
sg::PrimitiveType primitiveTypeForFaceSize(unsigned size) {
  switch (size) {
    case 1:
      return sg::PrimitiveType::point;
    case 2:
      return sg::PrimitiveType::line;
    case 3:
      return sg::PrimitiveType::triangles;
    default:
      return sg::PrimitiveType::polygon;
  }
}

// Charges `count` of `measure` when there is a budget.
void charge(memory::WorkBudget* budget, memory::WorkBudget::Measure measure, std::uint64_t count) {
  if (budget != nullptr) {
    budget->charge(measure, count);
  }
}

// The primitives the faces of `meshes` draw, charged before anything is built: a face of n
// corners draws n − 2 triangles, a line or a point one primitive.
std::uint64_t triangleCount(const std::vector<const aiMesh*>& meshes) {
  std::uint64_t triangles = 0;
  for (const aiMesh* mesh : meshes) {
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const unsigned size = mesh->mFaces[f].mNumIndices;
      // A quad adds 2 and a pentagon 3; a face of 0, 1 or 2 indices adds 1. The subtraction only
      // runs when size ≥ 3, so the unsigned value never wraps.
      triangles += size >= 3 ? size - 2 : 1;
    }
  }
  return triangles;
}

// The vertex data of one or more meshes collected into the sources of one geometry: every
// attribute any mesh has becomes a source, filled with neutral values for the meshes that lack
// it.
class VertexArrays {
 public:
  // Sized once for all of `meshes`: growing large vertex arrays step by step would copy them
  // several times.
  explicit VertexArrays(const std::vector<const aiMesh*>& meshes) {
    // The set counts only grow: each mesh tests sets starting from the count reached so far.
    // Meshes with 1 and 3 UV sets give 3 in either order, so every mesh gets arrays for every set.
    for (const aiMesh* mesh : meshes) {
      hasNormals_ = hasNormals_ || mesh->HasNormals();
      while (uvSets_ < AI_MAX_NUMBER_OF_TEXTURECOORDS && mesh->HasTextureCoords(uvSets_)) {
        ++uvSets_;
      }
      while (colorSets_ < AI_MAX_NUMBER_OF_COLOR_SETS && mesh->HasVertexColors(colorSets_)) {
        ++colorSets_;
      }
    }
    std::size_t vertexCount = 0;
    for (const aiMesh* mesh : meshes) {
      vertexCount += mesh->mNumVertices;
    }
    uvs_.resize(uvSets_);
    colors_.resize(colorSets_);
    // Three floats per position and normal, two per UV and four per colour, matching the component
    // counts takeSources declares.
    positions_.reserve(vertexCount * 3);
    if (hasNormals_) {
      normals_.reserve(vertexCount * 3);
    }
    for (auto& set : uvs_) {
      set.reserve(vertexCount * 2);
    }
    for (auto& set : colors_) {
      set.reserve(vertexCount * 4);
    }
  }

  // Appends the vertices of `mesh`, one of the meshes the arrays were sized for.
  void append(const aiMesh& mesh) {
    // Every array gains exactly one entry per vertex of the mesh, so vertex v of a mesh appended
    // after meshes holding n vertices sits at n + v in all sources. appendElements relies on this
    // through its offset. Missing normals are zero, missing UVs zero and missing colours opaque
    // white; only x and y of Assimp's 3D texture coordinates are kept.
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
      const aiVector3D& p = mesh.mVertices[v];
      positions_.insert(positions_.end(), {p.x, p.y, p.z});
      if (hasNormals_) {
        aiVector3D n = mesh.HasNormals() ? mesh.mNormals[v] : aiVector3D(0, 0, 0);
        normals_.insert(normals_.end(), {n.x, n.y, n.z});
      }
      for (unsigned set = 0; set < uvSets_; ++set) {
        aiVector3D t = mesh.HasTextureCoords(set) ? mesh.mTextureCoords[set][v] : aiVector3D();
        uvs_[set].insert(uvs_[set].end(), {t.x, t.y});
      }
      for (unsigned set = 0; set < colorSets_; ++set) {
        aiColor4D c = mesh.HasVertexColors(set) ? mesh.mColors[set][v] : aiColor4D(1, 1, 1, 1);
        colors_[set].insert(colors_[set].end(), {c.r, c.g, c.b, c.a});
      }
    }
  }

  bool empty() const { return positions_.empty(); }

  // The sources, in the order positions, normals, colour sets, UV sets; the arrays are moved
  // into them.
  std::vector<std::shared_ptr<sg::GeometrySource>> takeSources() {
    // Moves the arrays out, so it is called once per VertexArrays. The set number becomes each
    // colour or UV source's channel.
    std::vector<std::shared_ptr<sg::GeometrySource>> sources;
    sources.push_back(
        sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3, std::move(positions_)));
    if (hasNormals_) {
      sources.push_back(
          sg::GeometrySource::make(sg::GeometrySemantic::normal, 3, std::move(normals_)));
    }
    for (unsigned set = 0; set < colorSets_; ++set) {
      sources.push_back(sg::GeometrySource::make(sg::GeometrySemantic::color, 4,
                                                 std::move(colors_[set]), static_cast<int>(set)));
    }
    for (unsigned set = 0; set < uvSets_; ++set) {
      sources.push_back(sg::GeometrySource::make(sg::GeometrySemantic::texcoord, 2,
                                                 std::move(uvs_[set]), static_cast<int>(set)));
    }
    return sources;
  }

 private:
  bool hasNormals_ = false;
  unsigned uvSets_ = 0;
  unsigned colorSets_ = 0;
  std::vector<float> positions_;
  std::vector<float> normals_;
  std::vector<std::vector<float>> uvs_;
  std::vector<std::vector<float>> colors_;
};

// Collects the meshes a node shows into one geometry with one element per primitive kind of each
// mesh.
class GeometryAssembler {
 public:
  // materials_ is held by reference, so the vector passed in must outlive the assembler; in this
  // file it does, since convertScene's argument outlives the converter built in that call.
  GeometryAssembler(const std::vector<std::shared_ptr<sg::Material>>& materials,
                    memory::WorkBudget* budget)
      : materials_(materials), budget_(budget) {}

  // The geometry of `meshes` as one, made once for every node that shows the same meshes.
  std::shared_ptr<sg::Geometry> shared(const std::vector<const aiMesh*>& meshes) {
    // The key is the exact sequence of mesh pointers, so the same meshes listed in another order
    // give a separate geometry.
    std::shared_ptr<sg::Geometry>& geometry = assembled_[meshes];
    if (!geometry) {
      geometry = assemble(meshes);
    }
    return geometry;
  }

  std::shared_ptr<sg::Geometry> assemble(const std::vector<const aiMesh*>& meshes) {
    // Triangles are charged before any array is allocated, so a budget overrun throws before the
    // memory is used.
    charge(budget_, memory::WorkBudget::Measure::triangles, triangleCount(meshes));
    VertexArrays vertices(meshes);
    std::vector<std::shared_ptr<sg::GeometryElement>> elements;
    std::vector<std::shared_ptr<sg::Material>> elementMaterials;
    std::uint32_t offset = 0;
    for (const aiMesh* mesh : meshes) {
      checkProcessCancellation();
      vertices.append(*mesh);
      appendElements(*mesh, offset, elements, elementMaterials);
      // For meshes of 100 and then 50 vertices, the second mesh's index 0 becomes 100 in its
      // elements.
      offset += mesh->mNumVertices;
    }
    if (vertices.empty() || elements.empty()) {
      // This happens, for instance, when meshes have vertices but only faces of zero indices; the
      // caller then leaves the node without geometry.
      return nullptr;
    }
    charge(budget_, memory::WorkBudget::Measure::elements, elements.size());
    std::vector<std::shared_ptr<sg::GeometrySource>> sources = vertices.takeSources();
    // Bone sources index one mesh's bones, so they are only added when the geometry holds a single
    // mesh, as attachMeshes does for each skinned mesh.
    if (meshes.size() == 1 && meshes.front()->HasBones()) {
      appendBoneSources(*meshes.front(), sources);
    }
    auto geometry = sg::Geometry::make(std::move(sources), std::move(elements));
    if (meshes.size() == 1 && meshes.front()->mName.length > 0) {
      geometry->name = std::string(meshes.front()->mName.C_Str());
    }
    // elementMaterials runs parallel to elements: one material per element, in the same order.
    geometry->setMaterials(std::move(elementMaterials));
    return geometry;
  }

 private:
  void appendElements(const aiMesh& mesh, std::uint32_t offset,
                      std::vector<std::shared_ptr<sg::GeometryElement>>& elements,
                      std::vector<std::shared_ptr<sg::Material>>& elementMaterials) {
    // One element per primitive kind, in the order points, lines, triangles, polygons.
    std::vector<std::uint32_t> indices[4];
    std::vector<std::uint32_t> polygonCounts;
    std::size_t indexCounts[4] = {0, 0, 0, 0};
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
      const unsigned size = mesh.mFaces[f].mNumIndices;
      if (size > 0) {
        // A triangle lands in slot 2 and a heptagon in slot 3. The first pass only sizes the index
        // vectors so the second pass never reallocates.
        indexCounts[size >= 4 ? 3 : size - 1] += size;
      }
    }
    for (unsigned kind = 0; kind < 4; ++kind) {
      indices[kind].reserve(indexCounts[kind]);
    }
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
      const aiFace& face = mesh.mFaces[f];
      if (face.mNumIndices == 0) {
        continue;
      }
      // Indices of a polygon are concatenated, and polygonCounts records each polygon's corner
      // count so the element can split them again.
      unsigned kind = face.mNumIndices >= 4 ? 3 : face.mNumIndices - 1;
      for (unsigned i = 0; i < face.mNumIndices; ++i) {
        indices[kind].push_back(offset + face.mIndices[i]);
      }
      if (kind == 3) {
        polygonCounts.push_back(face.mNumIndices);
      }
    }
    std::shared_ptr<sg::Material> material;
    // A material index past the converted list gets a fresh default material, one per such mesh;
    // all elements of one mesh share the same material.
    if (mesh.mMaterialIndex < materials_.size()) {
      material = forUvSets(materials_[mesh.mMaterialIndex], uvSetCount(mesh));
    } else {
      material = sg::Material::make();
    }
    for (unsigned kind = 0; kind < 4; ++kind) {
      if (indices[kind].empty()) {
        continue;
      }
      sg::PrimitiveType type = primitiveTypeForFaceSize(kind + 1);
      elements.push_back(sg::GeometryElement::make(
          type, std::move(indices[kind]),
          kind == 3 ? std::move(polygonCounts) : std::vector<std::uint32_t>{}));
      if (type == sg::PrimitiveType::point) {
        orvanel::import::detail::usePointCloudSize(*elements.back());
      }
      elementMaterials.push_back(material);
    }
  }

  // Counts only the leading run of sets: a mesh with sets 0 and 2 but not 1 counts 1.
  static unsigned uvSetCount(const aiMesh& mesh) {
    unsigned count = 0;
    while (count < AI_MAX_NUMBER_OF_TEXTURECOORDS && mesh.HasTextureCoords(count)) {
      ++count;
    }
    return count;
  }

  // A material that samples a texture with a UV set the mesh does not have uses the mesh's first
  // set instead, on a copy of the material made once per material and number of sets.
  std::shared_ptr<sg::Material> forUvSets(const std::shared_ptr<sg::Material>& material,
                                          unsigned uvSets) {
    // Example: a diffuse texture on mapping channel 1 with a mesh of one UV set counts as missing
    // (1 ≥ 1), so the copy reads channel 0. A mesh with no UV sets keeps the material unchanged.
    constexpr sg::MaterialProperty sg::Material::*kProperties[] = {
        &sg::Material::diffuse,   &sg::Material::normal,     &sg::Material::roughness,
        &sg::Material::metalness, &sg::Material::emission,   &sg::Material::ambientOcclusion,
        &sg::Material::specular,  &sg::Material::transparent};
    const auto missingSet = [&](const sg::MaterialProperty& property) {
      return property.image() != nullptr && property.mappingChannel >= static_cast<int>(uvSets);
    };
    if (!material || uvSets == 0 ||
        std::none_of(std::begin(kProperties), std::end(kProperties),
                     [&](auto member) { return missingSet((*material).*member); })) {
      return material;
    }
    // Keyed by the material's address and the set count, so meshes with the same count share one
    // copy. The address stays valid because materials_ keeps the material alive.
    std::shared_ptr<sg::Material>& copy = fallbackCopies_[{material.get(), uvSets}];
    if (!copy) {
      copy = material->copy();
      for (auto member : kProperties) {
        if (missingSet((*copy).*member)) {
          ((*copy).*member).mappingChannel = 0;
        }
      }
    }
    return copy;
  }

  static void appendBoneSources(const aiMesh& mesh,
                                std::vector<std::shared_ptr<sg::GeometrySource>>& sources) {
    // Four slots per vertex; unused slots keep weight 0 and bone 0.
    std::vector<float> weights(static_cast<std::size_t>(mesh.mNumVertices) * 4, 0.0f);
    std::vector<float> boneIndices(static_cast<std::size_t>(mesh.mNumVertices) * 4, 0.0f);
    std::vector<unsigned> used(mesh.mNumVertices, 0);
    for (unsigned b = 0; b < mesh.mNumBones; ++b) {
      const aiBone& bone = *mesh.mBones[b];
      for (unsigned w = 0; w < bone.mNumWeights; ++w) {
        unsigned vertex = bone.mWeights[w].mVertexId;
        // Influences past the fourth of a vertex, in the order the bones list them, are dropped,
        // as are weights naming vertices the mesh does not have.
        if (vertex >= mesh.mNumVertices || used[vertex] >= 4) {
          continue;
        }
        std::size_t slot = static_cast<std::size_t>(vertex) * 4 + used[vertex]++;
        weights[slot] = bone.mWeights[w].mWeight;
        // The bone number b matches the position of the bone in Skinner::bones, since makeSkinner
        // walks mBones in the same order.
        boneIndices[slot] = static_cast<float>(b);
      }
    }
    sources.push_back(
        sg::GeometrySource::make(sg::GeometrySemantic::boneWeights, 4, std::move(weights)));
    sources.push_back(
        sg::GeometrySource::make(sg::GeometrySemantic::boneIndices, 4, std::move(boneIndices)));
  }

  const std::vector<std::shared_ptr<sg::Material>>& materials_;
  memory::WorkBudget* budget_;
  std::map<std::pair<const sg::Material*, unsigned>, std::shared_ptr<sg::Material>> fallbackCopies_;
  std::map<std::vector<const aiMesh*>, std::shared_ptr<sg::Geometry>> assembled_;
};

// One converter serves one convertScene call; it reads the Assimp scene by reference and fills
// nodesByName_ as it builds.
class SceneConverter {
 public:
  SceneConverter(const aiScene& scene, const std::vector<std::shared_ptr<sg::Material>>& materials,
                 memory::WorkBudget* budget)
      : scene_(scene), assembler_(materials, budget), budget_(budget) {}

  std::shared_ptr<sg::Scene> convert() {
    auto result = sg::Scene::make();
    if (scene_.mRootNode == nullptr) {
      return result;
    }
    // The Assimp root stands for the file itself: its transform (the up-axis correction of
    // Z-up files among it) goes onto a node of its own only when it is not the identity.
    std::shared_ptr<sg::Node> top = result->rootNode();
    std::vector<std::pair<const aiNode*, std::shared_ptr<sg::Node>>> stack;
    const aiNode& root = *scene_.mRootNode;
    // Only the transform and meshes are checked: an identity root without meshes is dropped. Its
    // name still maps to the scene root, so a camera, light, bone or animation channel named after
    // it lands there.
    bool rootCarriesContent = !root.mTransformation.IsIdentity() || root.mNumMeshes > 0;
    if (rootCarriesContent) {
      stack.emplace_back(&root, top);
    } else {
      nodesByName_.emplace(std::string(root.mName.C_Str()), top);
      // Children are pushed in reverse so they pop in file order; the walk is depth first, and
      // built lists each parent before its children.
      for (unsigned i = root.mNumChildren; i-- > 0;) {
        stack.emplace_back(root.mChildren[i], top);
      }
    }
    std::vector<std::pair<const aiNode*, std::shared_ptr<sg::Node>>> built;
    while (!stack.empty()) {
      auto [source, parent] = stack.back();
      stack.pop_back();
      // Each node is charged before it is made, so an overrun stops the walk with the tree partly
      // built.
      charge(budget_, memory::WorkBudget::Measure::nodes, 1);
      auto node = sg::Node::make();
      if (source->mName.length > 0) {
        node->setName(std::string(source->mName.C_Str()));
        // emplace keeps the first node of a name, in depth-first order; later nodes of that name
        // are never found by nodeNamed.
        nodesByName_.emplace(std::string(source->mName.C_Str()), node);
      }
      node->setTransform(toMatrix(source->mTransformation));
      parent->addChild(node);
      built.emplace_back(source, node);
      for (unsigned i = source->mNumChildren; i-- > 0;) {
        stack.emplace_back(source->mChildren[i], node);
      }
    }
    // Geometry after the whole tree exists, so that skinned meshes can find their bones.
    for (const auto& [source, node] : built) {
      attachMeshes(*source, node);
    }
    attachCameras();
    attachLights();
    registerAnimations();
    return result;
  }

 private:
  void attachMeshes(const aiNode& source, const std::shared_ptr<sg::Node>& node) {
    std::vector<const aiMesh*> plain;
    std::vector<const aiMesh*> skinned;
    for (unsigned i = 0; i < source.mNumMeshes; ++i) {
      unsigned index = source.mMeshes[i];
      // Mesh indices past the scene's mesh list are skipped.
      if (index >= scene_.mNumMeshes) {
        continue;
      }
      const aiMesh* mesh = scene_.mMeshes[index];
      (mesh->HasBones() ? skinned : plain).push_back(mesh);
    }
    if (!plain.empty()) {
      node->setGeometry(assembler_.shared(plain));
    }
    for (const aiMesh* mesh : skinned) {
      // A skinned mesh has its own bone list, so it keeps a node of its own.
      std::shared_ptr<sg::Node> holder = node;
      // A node with only one skinned mesh draws it itself. With plain geometry already attached or
      // several skinned meshes, each skinned mesh gets its own child node, charged to the budget
      // like any other.
      if (node->geometry() || skinned.size() > 1) {
        charge(budget_, memory::WorkBudget::Measure::nodes, 1);
        holder = sg::Node::make();
        if (mesh->mName.length > 0) {
          holder->setName(std::string(mesh->mName.C_Str()));
        }
        node->addChild(holder);
      }
      // Assembled rather than taken from the cache, since its rest pose depends on where the
      // holder sits.
      std::shared_ptr<sg::Geometry> geometry = assembler_.assemble({mesh});
      holder->setSkinner(makeSkinner(*mesh));
      holder->setGeometry(geometry ? restPose(*mesh, geometry, *holder) : nullptr);
    }
  }

  // The mesh as its skin places it: each vertex moved by its bones' world transforms times
  // their offset matrices (which take the mesh, with the skin's bind-shape matrix folded in,
  // into bone space), then into the space of the node that draws it. A bone without a node of
  // its name leaves its vertices in place.
  std::shared_ptr<sg::Geometry> restPose(const aiMesh& mesh,
                                         const std::shared_ptr<sg::Geometry>& geometry,
                                         const sg::Node& holder) const {
    const glm::dmat4 holderWorld = holder.worldTransform();
    std::vector<glm::dmat4> boneMatrices;
    sg::SkinInfluences influences;
    // Counting sort into compressed rows. For 3 vertices with two weights on v0 and one on v2, the
    // counts [0,2,0,1] become offsets [0,2,2,3]. v0's entries then fill 0–1 and v2's fill 2.
    // Unlike appendBoneSources, every influence is kept here.
    influences.offsets.assign(static_cast<std::size_t>(mesh.mNumVertices) + 1, 0);
    for (unsigned b = 0; b < mesh.mNumBones; ++b) {
      const aiBone& bone = *mesh.mBones[b];
      const std::shared_ptr<sg::Node> node = nodeNamed(bone.mName.C_Str());
      // A bone without a node gets the holder's world transform, which together with holderWorld
      // passed to skinnedGeometry leaves its vertices where they were.
      boneMatrices.push_back(node ? node->worldTransform() * toMatrix(bone.mOffsetMatrix)
                                  : holderWorld);
      for (unsigned w = 0; w < bone.mNumWeights; ++w) {
        if (bone.mWeights[w].mVertexId < mesh.mNumVertices) {
          ++influences.offsets[bone.mWeights[w].mVertexId + 1];
        }
      }
    }
    for (std::size_t v = 1; v < influences.offsets.size(); ++v) {
      influences.offsets[v] += influences.offsets[v - 1];
    }
    influences.entries.resize(influences.offsets.back());
    std::vector<std::size_t> filled(influences.offsets.begin(), influences.offsets.end() - 1);
    for (unsigned b = 0; b < mesh.mNumBones; ++b) {
      const aiBone& bone = *mesh.mBones[b];
      for (unsigned w = 0; w < bone.mNumWeights; ++w) {
        const unsigned vertex = bone.mWeights[w].mVertexId;
        if (vertex < mesh.mNumVertices) {
          influences.entries[filled[vertex]++] = {b, bone.mWeights[w].mWeight};
        }
      }
    }
    return sg::skinnedGeometry(geometry, influences, boneMatrices, holderWorld);
  }

  std::shared_ptr<sg::Skinner> makeSkinner(const aiMesh& mesh) {
    auto skinner = sg::Skinner::make();
    std::unordered_set<const sg::Node*> boneNodes;
    std::shared_ptr<sg::Node> firstBone;
    for (unsigned b = 0; b < mesh.mNumBones; ++b) {
      const aiBone& bone = *mesh.mBones[b];
      std::shared_ptr<sg::Node> boneNode = nodeNamed(bone.mName.C_Str());
      // Bones without a node are kept as null entries so bone positions stay aligned with the
      // offset matrices and with the indices in appendBoneSources.
      skinner->bones.push_back(boneNode);
      skinner->boneInverseBindTransforms.push_back(toMatrix(bone.mOffsetMatrix));
      if (boneNode) {
        boneNodes.insert(boneNode.get());
        if (!firstBone) {
          firstBone = boneNode;
        }
      }
    }
    // The skeleton root: the topmost bone above the first one.
    std::shared_ptr<sg::Node> skeleton = firstBone;
    // Climbs while the parent is itself one of the mesh's bones. For hips → spine → arm with arm
    // found first, it stops at hips once hips' parent is not a bone.
    while (skeleton) {
      std::shared_ptr<sg::Node> parent = skeleton->parentNode();
      if (!parent || boneNodes.count(parent.get()) == 0) {
        break;
      }
      skeleton = parent;
    }
    if (skeleton) {
      skinner->setSkeleton(skeleton);
    }
    return skinner;
  }

  // Builds a std::string from the name for each lookup; unknown names give null.
  std::shared_ptr<sg::Node> nodeNamed(const char* name) const {
    auto found = nodesByName_.find(name);
    return found == nodesByName_.end() ? nullptr : found->second;
  }

  void attachCameras() {
    for (unsigned i = 0; i < scene_.mNumCameras; ++i) {
      const aiCamera& source = *scene_.mCameras[i];
      std::shared_ptr<sg::Node> node = nodeNamed(source.mName.C_Str());
      if (!node) {
        continue;
      }
      auto camera = sg::Camera::make();
      camera->name = std::string(source.mName.C_Str());
      double aspect = source.mAspect > 0 ? source.mAspect : 1.0;
      // The angle is used as Assimp's half horizontal angle, in radians. Example: π/4 with aspect
      // 1 gives 2·atan(1) = π/2, stored as 90 degrees. A non-positive aspect counts as 1, and a
      // non-finite or non-positive result keeps the camera's default field of view.
      double vertical = 2.0 * std::atan(std::tan(source.mHorizontalFOV) / aspect);
      if (std::isfinite(vertical) && vertical > 0) {
        camera->fieldOfView = vertical * 180.0 / M_PI;
      }
      if (source.mClipPlaneNear > 0) {
        camera->zNear = source.mClipPlaneNear;
      }
      // Compared with zNear after it may have been set, so a far plane not beyond the near plane
      // keeps the default.
      if (source.mClipPlaneFar > camera->zNear) {
        camera->zFar = source.mClipPlaneFar;
      }
      node->setCamera(std::move(camera));
    }
  }

  void attachLights() {
    for (unsigned i = 0; i < scene_.mNumLights; ++i) {
      const aiLight& source = *scene_.mLights[i];
      std::shared_ptr<sg::Node> node = nodeNamed(source.mName.C_Str());
      if (!node) {
        continue;
      }
      // Only the type is carried over; point lights and any other type fall to the omni default.
      sg::LightType type = sg::LightType::omni;
      switch (source.mType) {
        case aiLightSource_DIRECTIONAL:
          type = sg::LightType::directional;
          break;
        case aiLightSource_SPOT:
          type = sg::LightType::spot;
          break;
        case aiLightSource_AMBIENT:
          type = sg::LightType::ambient;
          break;
        default:
          break;
      }
      node->setLight(sg::Light::make(type));
    }
  }

  void registerAnimations() {
    for (unsigned i = 0; i < scene_.mNumAnimations; ++i) {
      const aiAnimation& animation = *scene_.mAnimations[i];
      std::string key = animation.mName.length > 0 ? std::string(animation.mName.C_Str())
                                                   : "Animation " + std::to_string(i + 1);
      // With no tick rate, 25 ticks per second is assumed: 50 ticks then last 2 seconds. A
      // non-positive duration is registered as 0.
      double ticks = animation.mTicksPerSecond > 0 ? animation.mTicksPerSecond : 25.0;
      double duration = animation.mDuration > 0 ? animation.mDuration / ticks : 0.0;
      for (unsigned c = 0; c < animation.mNumChannels; ++c) {
        // Every animated node gets the same key and duration; channels naming no node are skipped.
        if (std::shared_ptr<sg::Node> node = nodeNamed(animation.mChannels[c]->mNodeName.C_Str())) {
          node->addAnimation(key, duration);
        }
      }
    }
  }

  const aiScene& scene_;
  GeometryAssembler assembler_;
  memory::WorkBudget* budget_;
  // Filled during the tree walk and read by every later step, so it is complete before any lookup.
  std::unordered_map<std::string, std::shared_ptr<sg::Node>> nodesByName_;
};

}  // namespace

std::shared_ptr<sg::Scene> convertScene(const aiScene& scene,
                                        const std::vector<std::shared_ptr<sg::Material>>& materials,
                                        memory::WorkBudget* budget) {
  // The converter lives only for this call.
  return SceneConverter(scene, materials, budget).convert();
}

}  // namespace orvanel::import::assimp::detail
