#include "import/obj/obj_scene_loader.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "import/common/mesh_node_assembly.h"
#include "import/common/model_file_stream.h"
#include "import/obj/obj_importer_rules.h"
#include "import/obj/obj_mesh_builder.h"
#include "import/obj/obj_statement_words.h"
#include "platform/memory/huge_page_advice.h"
#include "platform/scene/geometry.h"
#include "platform/scene/node.h"

namespace orvanel::loaders {
namespace {

using detail::isBlank;
using detail::LineWords;
using detail::ModelFileStream;
using detail::needsGeneralImporter;
using detail::NeedsGeneralImporter;
using detail::ObjMeshBuilder;
using detail::resolvedIndex;

// The general importer refuses smaller files.
constexpr std::uint64_t kSmallestFile = 16;
// The general importer reads a file in blocks of this size; in a larger file it drops a last
// line that has no line break.
constexpr std::uint64_t kImporterBlockSize = 4096 * 4096;
// The general importer copies words and names into fixed buffers and cuts longer ones.
constexpr std::size_t kLongestLine = 4000;
constexpr std::size_t kLongestName = 1000;
// The most vertices the general importer gives one mesh (one per face corner).
constexpr std::size_t kMostMeshCorners = 0x7fffffff;
constexpr std::uint32_t kNoMaterial = std::numeric_limits<std::uint32_t>::max();
constexpr char kDefaultObjectName[] = "defaultobject";
constexpr char kDefaultMaterialName[] = "DefaultMaterial";

// Vertex, texture-coordinate and normal numbers of one face corner.
struct Corner {
  std::size_t position = 0;
  std::size_t texcoord = 0;
  std::size_t normal = 0;
  bool hasTexcoord = false;
};

bool usableNormal(const float* normal) {
  const double lengthSquared = static_cast<double>(normal[0]) * normal[0] +
                               static_cast<double>(normal[1]) * normal[1] +
                               static_cast<double>(normal[2]) * normal[2];
  return std::isfinite(lengthSquared) && lengthSquared > 0.0;
}

struct Mesh {
  std::string name;
  std::uint32_t material = kNoMaterial;
  std::optional<ObjMeshBuilder> builder;
  std::size_t corners = 0;

  bool hasFaces() const { return builder && !builder->empty(); }
};

struct Object {
  std::string name;
  std::vector<std::size_t> meshes;
};

// Keeps the objects, meshes and materials the way the general importer does, so that names,
// order and material switches come out the same.
class ObjReader {
 public:
  ObjReader(std::string modelFileName, memory::WorkBudget& budget)
      : modelFileName_(std::move(modelFileName)), budget_(budget) {
    materialNames_.emplace_back(kDefaultMaterialName);
    materialIndices_.emplace(kDefaultMaterialName, 0);
  }

  void readLine(std::string_view line) {
    if (line.size() > kLongestLine) {
      needsGeneralImporter();
    }
    const LineWords words(line);
    if (line.empty()) {
      return;
    }
    switch (line.front()) {
      case 'v':
        readVertexData(line, words);
        break;
      case 'f':
        if (!colors_.empty()) {
          needsGeneralImporter();  // vertex colours are read for point clouds only
        }
        readFace(line, words);
        break;
      case 'p':
      case 'l':
      case 'c':
        needsGeneralImporter();
      case 'u':
        if (words[0] == "usemtl") {
          useMaterial(line);
        }
        break;
      case 'm':
        if (words[0] == "mtllib") {
          checkMaterialLibrary(line);
        }
        break;
      case 'g':
        readGroup(line, words);
        break;
      case 'o':
        readObject(line, words);
        break;
      default:
        // Comments, smoothing groups and anything else the importer skips.
        break;
    }
  }

  std::shared_ptr<sg::Scene> scene() {
    std::size_t faceMeshes = 0;
    for (const Object& object : objects_) {
      for (std::size_t mesh : object.meshes) {
        faceMeshes += meshes_[mesh].hasFaces() ? 1 : 0;
      }
    }
    if (faceMeshes == 0) {
      return pointCloud();
    }
    if (!colors_.empty()) {
      needsGeneralImporter();
    }
    for (Mesh& mesh : meshes_) {
      if (mesh.builder) {
        budget_.charge(memory::WorkBudget::Measure::triangles,
                       mesh.builder->triangles().size() / 3);
      }
    }
    const auto materials = detail::objImporterDefaultMaterials(materialNames_);
    auto scene = sg::Scene::make();
    for (Object& object : objects_) {
      auto node = sg::Node::make();
      node->setName(object.name);
      std::vector<Mesh*> meshes;
      for (std::size_t mesh : object.meshes) {
        if (meshes_[mesh].hasFaces()) {
          meshes.push_back(&meshes_[mesh]);
        }
      }
      if (!meshes.empty()) {
        node->setGeometry(geometryOf(meshes, materials));
      }
      scene->rootNode()->addChild(node);
    }
    return scene;
  }

 private:
  void readVertexData(std::string_view line, const LineWords& words) {
    if (line.size() < 2) {
      needsGeneralImporter();
    }
    if (isBlank(line[1])) {
      readVertex(words);
    } else if (words[0] == "vn") {
      readNumbers(words, 3, normals_);
    } else if (words[0] == "vt") {
      if (words.size() != 3 && words.size() != 4) {
        needsGeneralImporter();
      }
      float* texcoord = readNumbers(words, words.size() - 1, texcoords_);
      // The importer reads texture coordinates that are not numbers as zero.
      for (std::size_t i = 0; i < 3; ++i) {
        if (!std::isfinite(texcoord[i])) {
          texcoord[i] = 0.0f;
        }
      }
    } else {
      needsGeneralImporter();
    }
  }

  // A vertex may carry a colour ("v x y z r g b", as scanners write point clouds). The colours
  // are kept when every vertex has one within 0 ... 1 (else the importer decides).
  void readVertex(const LineWords& words) {
    if (words.size() != 7) {
      if (!colors_.empty()) {
        needsGeneralImporter();
      }
      readNumbers(words, 3, positions_);
      return;
    }
    if (colors_.size() / 4 != positions_.size() / 3) {
      needsGeneralImporter();
    }
    float read[6];
    for (std::size_t i = 0; i < 6; ++i) {
      read[i] = number(words[i + 1]);
    }
    for (std::size_t i = 3; i < 6; ++i) {
      if (!(read[i] >= 0.0f && read[i] <= 1.0f)) {
        needsGeneralImporter();
      }
    }
    memory::reserveGrowing(positions_, 3);
    positions_.insert(positions_.end(), read, read + 3);
    memory::reserveGrowing(colors_, 4);
    colors_.insert(colors_.end(), {read[3], read[4], read[5], 1.0f});
  }

  // The number the importer reads from a word of a vertex statement.
  static float number(std::string_view word) {
    std::optional<float> number;
    if (detail::objImporterCountsAsNumber(word)) {
      number = detail::objImporterNumber(word);
    }
    if (!number) {
      needsGeneralImporter();
    }
    return *number;
  }

  // Appends `count` numbers (and zeros up to three) to `values`; returns where they start.
  static float* readNumbers(const LineWords& words, std::size_t count, std::vector<float>& values) {
    if (words.size() != count + 1) {
      needsGeneralImporter();
    }
    float read[3] = {0.0f, 0.0f, 0.0f};
    for (std::size_t i = 0; i < count; ++i) {
      read[i] = number(words[i + 1]);
    }
    memory::reserveGrowing(values, 3);
    values.push_back(read[0]);
    values.push_back(read[1]);
    values.push_back(read[2]);
    return values.data() + values.size() - 3;
  }

  Corner readCorner(std::string_view word) const {
    Corner corner;
    const std::size_t firstSlash = word.find('/');
    if (firstSlash == std::string_view::npos) {
      needsGeneralImporter();  // no normal
    }
    const std::size_t secondSlash = word.find('/', firstSlash + 1);
    if (secondSlash == std::string_view::npos ||
        word.find('/', secondSlash + 1) != std::string_view::npos) {
      needsGeneralImporter();
    }
    corner.position = resolvedIndex(word.substr(0, firstSlash), positions_.size() / 3);
    const std::string_view texcoord = word.substr(firstSlash + 1, secondSlash - firstSlash - 1);
    if (!texcoord.empty()) {
      corner.texcoord = resolvedIndex(texcoord, texcoords_.size() / 3);
      corner.hasTexcoord = true;
    }
    corner.normal = resolvedIndex(word.substr(secondSlash + 1), normals_.size() / 3);
    return corner;
  }

  void readFace(std::string_view line, const LineWords& words) {
    if (line.size() < 2 || !isBlank(line[1]) || words.size() < 4 || words.size() > 5) {
      needsGeneralImporter();
    }
    const std::size_t count = words.size() - 1;
    Corner corners[4];
    for (std::size_t i = 0; i < count; ++i) {
      corners[i] = readCorner(words[i + 1]);
      if (corners[i].hasTexcoord != corners[0].hasTexcoord ||
          !usableNormal(&normals_[corners[i].normal * 3])) {
        needsGeneralImporter();
      }
    }
    if (!currentObject_) {
      createObject(kDefaultObjectName);
    }
    if (!currentMesh_) {
      createMesh(kDefaultObjectName);
    }
    Mesh& mesh = meshes_[*currentMesh_];
    const bool withTexcoords = corners[0].hasTexcoord;
    if (!mesh.builder) {
      mesh.builder.emplace(withTexcoords);
    } else if (mesh.builder->withTexcoords() != withTexcoords) {
      needsGeneralImporter();
    }
    mesh.corners += count;
    if (mesh.corners > kMostMeshCorners) {
      needsGeneralImporter();
    }
    std::uint32_t vertices[4];
    for (std::size_t i = 0; i < count; ++i) {
      float texcoord[3] = {0.0f, 0.0f, 0.0f};
      if (withTexcoords) {
        const float* stated = &texcoords_[corners[i].texcoord * 3];
        // Flipped for a top-left image origin, in single precision as the importer's step.
        texcoord[0] = stated[0];
        texcoord[1] = 1.0f - stated[1];
        texcoord[2] = stated[2];
      }
      vertices[i] =
          mesh.builder->addCorner(corners[i].position, &positions_[corners[i].position * 3],
                                  &normals_[corners[i].normal * 3], texcoord);
    }
    if (count == 3) {
      mesh.builder->addTriangle(vertices[0], vertices[1], vertices[2]);
      return;
    }
    const unsigned start = detail::objQuadFanCorner(
        &positions_[corners[0].position * 3], &positions_[corners[1].position * 3],
        &positions_[corners[2].position * 3], &positions_[corners[3].position * 3]);
    mesh.builder->addTriangle(vertices[start], vertices[(start + 1) % 4],
                              vertices[(start + 2) % 4]);
    mesh.builder->addTriangle(vertices[start], vertices[(start + 2) % 4],
                              vertices[(start + 3) % 4]);
  }

  // Vertices without faces are a point cloud, drawn as a PLY file of vertices is: one unnamed
  // node of points in the white Lambert material, with the normals when there are as many as
  // vertices, and the vertex colours. The importer refuses such a file; one without vertices is
  // left to it and fails as empty.
  std::shared_ptr<sg::Scene> pointCloud() {
    const std::size_t count = positions_.size() / 3;
    if (count == 0 || count > kMostMeshCorners) {
      needsGeneralImporter();
    }
    detail::MeshArrays arrays;
    arrays.positions = std::move(positions_);
    if (normals_.size() == count * 3) {
      arrays.normals = std::move(normals_);
    }
    arrays.colors = std::move(colors_);
    arrays.points = true;
    auto scene = sg::Scene::make();
    scene->rootNode()->addChild(
        detail::makeMeshNode(std::move(arrays), {}, detail::whiteLambertMaterial()));
    return scene;
  }

  // The rest of the line after its first word, without surrounding blanks.
  static std::string_view argument(std::string_view line) {
    std::size_t start = 0;
    while (start < line.size() && !isBlank(line[start])) {
      ++start;
    }
    while (start < line.size() && isBlank(line[start])) {
      ++start;
    }
    std::size_t end = line.size();
    while (end > start && isBlank(line[end - 1])) {
      --end;
    }
    return line.substr(start, end - start);
  }

  static void checkName(std::string_view name) {
    if (name.empty() || name.size() >= kLongestName) {
      needsGeneralImporter();
    }
  }

  void useMaterial(std::string_view line) {
    const std::string_view name = argument(line);
    checkName(name);
    if (currentMaterial_ && materialNames_[*currentMaterial_] == name) {
      return;
    }
    std::string key(name);
    auto [found, added] =
        materialIndices_.emplace(key, static_cast<std::uint32_t>(materialNames_.size()));
    if (added) {
      materialNames_.push_back(key);
    }
    const std::uint32_t index = found->second;
    currentMaterial_ = index;
    if (needsNewMesh(index)) {
      createMesh(std::move(key));
    }
    meshes_[*currentMesh_].material = index;
  }

  bool needsNewMesh(std::uint32_t material) const {
    if (!currentMesh_) {
      return true;
    }
    const Mesh& mesh = meshes_[*currentMesh_];
    return mesh.material != kNoMaterial && mesh.material != material && mesh.hasFaces();
  }

  // The importer opens a material library only when it is the model file itself (every other
  // file is closed to it, as our own reader applies the libraries); that case is left to it.
  void checkMaterialLibrary(std::string_view line) const {
    const std::string_view library = argument(line);
    if (library.empty() || library.find(modelFileName_) != std::string_view::npos) {
      needsGeneralImporter();
    }
  }

  void readGroup(std::string_view line, const LineWords& words) {
    if (line.size() < 2 || !isBlank(line[1]) || words.size() != 2 || isBlank(line.back())) {
      needsGeneralImporter();
    }
    checkName(words[1]);
    if (activeGroup_ != words[1]) {
      createObject(std::string(words[1]));
      activeGroup_ = words[1];
    }
  }

  void readObject(std::string_view line, const LineWords& words) {
    if (line.size() < 2 || !isBlank(line[1]) || words.size() < 2) {
      needsGeneralImporter();
    }
    const std::string_view name = words[1];
    checkName(name);
    const auto found = objectIndices_.find(std::string(name));
    if (found != objectIndices_.end()) {
      // The importer picks the first object of that name again but keeps adding faces to the
      // current mesh.
      currentObject_ = found->second;
      return;
    }
    createObject(std::string(name));
  }

  void createObject(std::string name) {
    budget_.charge(memory::WorkBudget::Measure::nodes, 1);
    objects_.push_back({name, {}});
    currentObject_ = objects_.size() - 1;
    objectIndices_.emplace(name, *currentObject_);
    createMesh(std::move(name));
    if (currentMaterial_) {
      meshes_[*currentMesh_].material = *currentMaterial_;
    }
  }

  void createMesh(std::string name) {
    budget_.charge(memory::WorkBudget::Measure::elements, 1);
    meshes_.push_back(Mesh{std::move(name), kNoMaterial, std::nullopt, 0});
    currentMesh_ = meshes_.size() - 1;
    if (currentObject_) {
      objects_[*currentObject_].meshes.push_back(*currentMesh_);
    }
  }

  // One geometry for the meshes of a node, with a triangle element per mesh, as the general
  // road assembles them.
  static std::shared_ptr<sg::Geometry> geometryOf(
      const std::vector<Mesh*>& meshes,
      const std::vector<std::shared_ptr<sg::Material>>& materials) {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> texcoords;
    bool withTexcoords = false;
    for (const Mesh* mesh : meshes) {
      withTexcoords = withTexcoords || mesh->builder->withTexcoords();
    }
    std::vector<std::shared_ptr<sg::GeometryElement>> elements;
    std::vector<std::shared_ptr<sg::Material>> elementMaterials;
    if (meshes.size() == 1) {
      ObjMeshBuilder& builder = *meshes.front()->builder;
      positions = std::move(builder.positions());
      normals = std::move(builder.normals());
      texcoords = std::move(builder.texcoords());
    }
    std::uint32_t offset = 0;
    for (Mesh* mesh : meshes) {
      ObjMeshBuilder& builder = *mesh->builder;
      std::vector<std::uint32_t> triangles = std::move(builder.triangles());
      if (meshes.size() > 1) {
        const std::size_t vertices = builder.vertexCount();
        positions.insert(positions.end(), builder.positions().begin(), builder.positions().end());
        normals.insert(normals.end(), builder.normals().begin(), builder.normals().end());
        if (builder.withTexcoords()) {
          texcoords.insert(texcoords.end(), builder.texcoords().begin(), builder.texcoords().end());
        } else if (withTexcoords) {
          texcoords.resize(texcoords.size() + vertices * 2, 0.0f);
        }
        for (std::uint32_t& index : triangles) {
          index += offset;
        }
        offset += static_cast<std::uint32_t>(vertices);
      }
      elements.push_back(
          sg::GeometryElement::make(sg::PrimitiveType::triangles, std::move(triangles), {}));
      elementMaterials.push_back(materials[mesh->material == kNoMaterial ? 0 : mesh->material]);
    }
    std::vector<std::shared_ptr<sg::GeometrySource>> sources;
    sources.push_back(
        sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3, std::move(positions)));
    sources.push_back(
        sg::GeometrySource::make(sg::GeometrySemantic::normal, 3, std::move(normals)));
    if (withTexcoords) {
      sources.push_back(
          sg::GeometrySource::make(sg::GeometrySemantic::texcoord, 2, std::move(texcoords), 0));
    }
    auto geometry = sg::Geometry::make(std::move(sources), std::move(elements));
    if (meshes.size() == 1 && !meshes.front()->name.empty()) {
      geometry->name = meshes.front()->name;
    }
    geometry->setMaterials(std::move(elementMaterials));
    return geometry;
  }

  std::string modelFileName_;
  memory::WorkBudget& budget_;
  std::vector<float> positions_;
  std::vector<float> normals_;
  std::vector<float> texcoords_;
  // Four floats per vertex when the vertices have colours (red, green, blue and an alpha of 1).
  std::vector<float> colors_;
  std::vector<Object> objects_;
  // The first object of each name.
  std::unordered_map<std::string, std::size_t> objectIndices_;
  std::vector<Mesh> meshes_;
  std::optional<std::size_t> currentObject_;
  std::optional<std::size_t> currentMesh_;
  std::optional<std::uint32_t> currentMaterial_;
  std::vector<std::string> materialNames_;
  std::unordered_map<std::string, std::uint32_t> materialIndices_;
  std::string activeGroup_;
};

}  // namespace

std::optional<SceneFileLoad> tryLoadObjScene(const std::filesystem::path& file) {
  memory::WorkBudget budget = memory::WorkBudget::forModelFile(file);
  return tryLoadObjScene(file, budget);
}

std::optional<SceneFileLoad> tryLoadObjScene(const std::filesystem::path& file,
                                             memory::WorkBudget& budget) {
  std::optional<ModelFileStream> stream = ModelFileStream::open(file);
  if (!stream || stream->size() < kSmallestFile) {
    return std::nullopt;
  }
  try {
    // Charged to a copy until the file is known to be of the kind read here: the general
    // importer's road counts for itself.
    memory::WorkBudget attempt = budget;
    ObjReader reader(file.filename().string(), attempt);
    bool first = true;
    while (std::optional<std::string_view> line = stream->nextLine()) {
      // A byte-order mark is read differently by the importer's versions.
      if (first && !line->empty() && static_cast<unsigned char>(line->front()) == 0xEF) {
        return std::nullopt;
      }
      first = false;
      if (!stream->lastLineEnded() && stream->size() > kImporterBlockSize) {
        return std::nullopt;
      }
      reader.readLine(*line);
    }
    SceneFileLoad load;
    load.scene = reader.scene();
    budget = std::move(attempt);
    return load;
  } catch (const NeedsGeneralImporter&) {
    return std::nullopt;
  }
}

}  // namespace orvanel::loaders
