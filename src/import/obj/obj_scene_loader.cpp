#include "import/obj/obj_scene_loader.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "import/assimp/assimp_missing_normals.h"
#include "import/common/mesh_node_assembly.h"
#include "import/common/model_file_stream.h"
#include "import/obj/obj_block_parser.h"
#include "import/obj/obj_deferred_mesh.h"
#include "import/obj/obj_importer_rules.h"
#include "import/obj/obj_mesh_builder.h"
#include "import/obj/obj_statement_words.h"
#include "import/obj/obj_text_blocks.h"
#include "platform/memory/huge_page_advice.h"
#include "platform/scene/geometry.h"
#include "platform/scene/node.h"

namespace orvanel::import::obj {
namespace {

using detail::isBlank;
using detail::LineWords;
using detail::needsGeneralImporter;
using detail::NeedsGeneralImporter;
using detail::ObjBlockRecords;
using detail::ObjDeferredMesh;
using detail::ObjFinishedMesh;
using detail::ObjMeshBuilder;
using detail::resolvedIndex;
using import::detail::ModelFileStream;
using Kind = ObjBlockRecords::Kind;

// The general importer refuses smaller files.
constexpr std::uint64_t kSmallestFile = 16;
// The general importer copies names into fixed buffers and cuts longer ones.
constexpr std::size_t kLongestName = 1000;
// The most vertices the general importer gives one mesh (one per face corner).
constexpr std::size_t kMostMeshCorners = 0x7fffffff;
constexpr std::uint32_t kNoMaterial = std::numeric_limits<std::uint32_t>::max();
constexpr char kDefaultObjectName[] = "defaultobject";
constexpr char kDefaultMaterialName[] = "DefaultMaterial";
// How many faces ahead of the one being added have their vertex-table slots fetched.
constexpr std::size_t kSlotsAhead = 16;

// The opaque white of a vertex without a colour in a file where others have one.
constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// Vertex, texture-coordinate and normal numbers of one face corner.
struct Corner {
  std::size_t position = 0;
  std::size_t texcoord = 0;
  std::size_t normal = 0;
  bool hasTexcoord = false;
  bool hasNormal = false;
};

// A cursor over a run of faces (a corner count, then three index numbers per corner) that
// visits each face once, ahead of the face being added.
class FacesAhead {
 public:
  FacesAhead(const std::int32_t* faces, std::size_t count) : next_(faces), count_(count) {}

  // Calls `visit(numbers, corners)` for the faces before number `end` not visited yet.
  template <typename Visit>
  void fetchUpTo(std::size_t end, Visit&& visit) {
    for (; visited_ < count_ && visited_ < end; ++visited_) {
      const auto corners = static_cast<std::size_t>(*next_);
      visit(next_ + 1, corners);
      next_ += 1 + corners * 3;
    }
  }

 private:
  const std::int32_t* next_;
  std::size_t count_;
  std::size_t visited_ = 0;
};

// A mesh's faces are joined into vertices as they are read (`builder`) when every corner of its
// first face has a usable normal; otherwise, or when it starts with points, its corners are kept
// until the end of the file (`deferred`), when the normals of the faces around each vertex are
// known. Points that follow faces joined as they were read are kept in `deferred` too.
struct Mesh {
  std::string name;
  std::uint32_t material = kNoMaterial;
  std::optional<ObjMeshBuilder> builder;
  std::optional<ObjDeferredMesh> deferred;
  std::size_t corners = 0;
  // Whether a quadrilateral joined as read was fanned from a corner other than its first (its
  // vertices then come in another order once the importer splits points off the mesh).
  bool turnedQuadrilateral = false;

  bool hasFaces() const {
    return (builder && !builder->empty()) || (deferred && !deferred->empty());
  }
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

  // Applies a block's records in file order.
  void readBlock(const ObjBlockRecords& records) {
    const float* positions = records.positions.data();
    const float* coloredPositions = records.coloredPositions.data();
    const float* normals = records.normals.data();
    const float* texcoords = records.texcoords.data();
    const std::int32_t* faces = records.faces.data();
    const std::int32_t* points = records.points.data();
    const std::string_view* statements = records.statements.data();
    for (const ObjBlockRecords::Run& run : records.runs) {
      switch (run.kind) {
        case Kind::positions:
          append(positions_, positions, run.count * 3);
          positions += run.count * 3;
          if (!colors_.empty()) {
            for (std::size_t i = 0; i < run.count; ++i) {
              append(colors_, kWhite, 4);
            }
          }
          break;
        case Kind::coloredPositions:
          for (std::size_t i = 0; i < run.count; ++i, coloredPositions += 6) {
            addColoredPosition(coloredPositions);
          }
          break;
        case Kind::normals:
          append(normals_, normals, run.count * 3);
          normals += run.count * 3;
          break;
        case Kind::texcoords:
          append(texcoords_, texcoords, run.count * 3);
          texcoords += run.count * 3;
          break;
        case Kind::faces: {
          // Joining a new corner by value mostly waits for memory: while the faces before them
          // are added, the faces kSlotsAhead places ahead have their vertex-table slots fetched.
          FacesAhead ahead{faces, run.count};
          for (std::size_t i = 0; i < run.count; ++i) {
            ahead.fetchUpTo(i + kSlotsAhead, [&](const std::int32_t* numbers, std::size_t count) {
              prefetchFace(numbers, count);
            });
            const auto count = static_cast<std::size_t>(*faces);
            readFace(faces + 1, count);
            faces += 1 + count * 3;
          }
          break;
        }
        case Kind::points:
          for (std::size_t i = 0; i < run.count; ++i) {
            const auto count = static_cast<std::size_t>(*points);
            readPoints(points + 1, count);
            points += 1 + count;
          }
          break;
        case Kind::statements:
          for (std::size_t i = 0; i < run.count; ++i) {
            readStatement(*statements++);
          }
          break;
        case Kind::refusal:
          needsGeneralImporter();
      }
    }
  }

  // What the reader drew otherwise than the general importer would: normals left unsmoothed.
  std::vector<import::LoadWarning> warnings() const {
    if (!unsmoothed_) {
      return {};
    }
    return {{"obj.normals-not-smoothed",
             "Some faces of " + modelFileName_ +
                 " are lit flat: the normals made for their vertices could not be smoothed (too "
                 "many vertices lie close together, or too far out)."}};
  }

  std::shared_ptr<sg::Scene> scene() {
    std::size_t drawnMeshes = 0;
    for (const Object& object : objects_) {
      for (std::size_t mesh : object.meshes) {
        drawnMeshes += meshes_[mesh].hasFaces() ? 1 : 0;
      }
    }
    if (drawnMeshes == 0) {
      return pointCloud();
    }
    for (Mesh& mesh : meshes_) {
      if (mesh.builder) {
        budget_.charge(memory::WorkBudget::Measure::triangles,
                       mesh.builder->triangles().size() / 3);
      }
      if (mesh.deferred) {
        budget_.charge(memory::WorkBudget::Measure::triangles, mesh.deferred->primitiveCount());
      }
    }
    const auto materials = detail::objImporterDefaultMaterials(materialNames_);
    const detail::ObjVertexData data{positions_, normals_, texcoords_, colors_};
    auto scene = sg::Scene::make();
    for (Object& object : objects_) {
      auto node = sg::Node::make();
      node->setName(object.name);
      std::vector<Part> parts;
      for (std::size_t index : object.meshes) {
        Mesh& mesh = meshes_[index];
        if (!mesh.hasFaces()) {
          continue;
        }
        const auto& material = materials[mesh.material == kNoMaterial ? 0 : mesh.material];
        // Points first, as the importer splits them off.
        if (mesh.deferred) {
          for (ObjFinishedMesh& finished : mesh.deferred->finish(data)) {
            unsmoothed_ = unsmoothed_ || !finished.smoothed;
            parts.push_back({std::move(finished), material, mesh.name});
          }
          mesh.deferred.reset();
        }
        if (mesh.builder) {
          parts.push_back({ObjFinishedMesh{std::move(*mesh.builder), false}, material, mesh.name});
          mesh.builder.reset();
        }
      }
      if (!parts.empty()) {
        node->setGeometry(geometryOf(parts));
      }
      scene->rootNode()->addChild(node);
    }
    return scene;
  }

 private:
  // One mesh the general importer road makes, its material and its name.
  struct Part {
    ObjFinishedMesh mesh;
    std::shared_ptr<sg::Material> material;
    std::string name;
  };

  static void append(std::vector<float>& values, const float* from, std::size_t count) {
    memory::reserveGrowing(values, count);
    values.insert(values.end(), from, from + count);
  }

  // A vertex with a colour ("v x y z r g b", as scanners write them). Once one vertex has a
  // colour, every vertex has one: white and opaque where the file gives none.
  void addColoredPosition(const float* read) {
    if (colors_.empty()) {
      colors_.assign(positions_.size() / 3 * 4, 1.0f);
      for (Mesh& mesh : meshes_) {
        if (mesh.builder) {
          mesh.builder->useColors();
        }
      }
    }
    append(positions_, read, 3);
    const float color[4] = {read[3], read[4], read[5], 1.0f};
    append(colors_, color, 4);
  }

  // Objects, groups, material switches and libraries.
  void readStatement(std::string_view line) {
    const LineWords words(line);
    switch (line.front()) {
      case 'u':
        useMaterial(line);
        break;
      case 'm':
        checkMaterialLibrary(line);
        break;
      case 'g':
        readGroup(line, words);
        break;
      case 'o':
        readObject(line, words);
        break;
      default:
        break;
    }
  }

  // The corner's position, texture coordinate and normal index numbers as written, resolved
  // against what has been read so far.
  Corner resolvedCorner(const std::int32_t* numbers) const {
    Corner corner;
    corner.position = resolvedIndex(numbers[0], positions_.size() / 3);
    if (numbers[1] != 0) {
      corner.texcoord = resolvedIndex(numbers[1], texcoords_.size() / 3);
      corner.hasTexcoord = true;
    }
    if (numbers[2] != 0) {
      corner.normal = resolvedIndex(numbers[2], normals_.size() / 3);
      corner.hasNormal = true;
    }
    return corner;
  }

  // Texture coordinate `element` as a vertex takes it: v flipped for a top-left image origin, in
  // single precision as the importer's step.
  std::array<float, 3> drawnTexcoord(std::size_t element) const {
    return detail::objImporterTexcoord(&texcoords_[element * 3]);
  }

  // The colour of the vertex at `position`, or nothing when no vertex has one.
  const float* colorOf(std::size_t position) const {
    return colors_.empty() ? nullptr : &colors_[position * 4];
  }

  bool usableNormal(std::size_t normal) const {
    const float* n = &normals_[normal * 3];
    return assimp::detail::usableNormal(n[0], n[1], n[2]);
  }

  // The mesh faces and points are added to, made (with its object) when there is none yet.
  Mesh& currentMeshForPrimitives(std::size_t corners) {
    if (!currentObject_) {
      createObject(kDefaultObjectName);
    }
    if (!currentMesh_) {
      createMesh(kDefaultObjectName);
    }
    Mesh& mesh = meshes_[*currentMesh_];
    mesh.corners += corners;
    if (mesh.corners > kMostMeshCorners) {
      needsGeneralImporter();
    }
    return mesh;
  }

  // Starts loading what adding the face will look up (see ObjMeshBuilder::prefetchCorner): the
  // corners `readFace` would add to the current mesh; a face it would refuse is skipped.
  void prefetchFace(const std::int32_t* numbers, std::size_t count) const {
    if (!currentMesh_ || !meshes_[*currentMesh_].builder) {
      return;
    }
    const ObjMeshBuilder& builder = *meshes_[*currentMesh_].builder;
    for (std::size_t i = 0; i < count; ++i, numbers += 3) {
      const auto position = detail::faceIndexElement(numbers[0], positions_.size() / 3);
      const auto normal = detail::faceIndexElement(numbers[2], normals_.size() / 3);
      if (!position || !normal || (numbers[1] != 0) != builder.withTexcoords()) {
        return;
      }
      std::array<float, 3> texcoord{};
      if (builder.withTexcoords()) {
        const auto at = detail::faceIndexElement(numbers[1], texcoords_.size() / 3);
        if (!at) {
          return;
        }
        texcoord = drawnTexcoord(*at);
      }
      builder.prefetchCorner(*position, &positions_[*position * 3], &normals_[*normal * 3],
                             texcoord.data());
    }
  }

  // A triangle or quadrilateral: `count` corners of three index numbers each.
  void readFace(const std::int32_t* numbers, std::size_t count) {
    Corner corners[4];
    bool withNormals = true;
    for (std::size_t i = 0; i < count; ++i) {
      corners[i] = resolvedCorner(numbers + i * 3);
      // The importer gives a face's texture coordinates and normals to its first corners, in
      // order, whichever corners name them.
      if (corners[i].hasTexcoord != corners[0].hasTexcoord ||
          corners[i].hasNormal != corners[0].hasNormal) {
        needsGeneralImporter();
      }
      withNormals = withNormals && corners[i].hasNormal && usableNormal(corners[i].normal);
    }
    const bool withTexcoords = corners[0].hasTexcoord;
    Mesh& mesh = currentMeshForPrimitives(count);
    if (!mesh.builder && !mesh.deferred) {
      if (withNormals) {
        mesh.builder.emplace(withTexcoords);
        if (!colors_.empty()) {
          mesh.builder->useColors();
        }
      } else {
        mesh.deferred.emplace();
      }
    }
    const unsigned fanStart = count == 3
                                  ? 0
                                  : detail::objQuadFanCorner(&positions_[corners[0].position * 3],
                                                             &positions_[corners[1].position * 3],
                                                             &positions_[corners[2].position * 3],
                                                             &positions_[corners[3].position * 3]);
    if (!mesh.builder) {
      deferFace(*mesh.deferred, corners, count, fanStart);
      return;
    }
    // A face of a mesh whose vertices are made as it is read.
    if (!withNormals || mesh.builder->withTexcoords() != withTexcoords) {
      needsGeneralImporter();
    }
    if (fanStart != 0) {
      if (mesh.deferred) {
        needsGeneralImporter();
      }
      mesh.turnedQuadrilateral = true;
    }
    std::uint32_t vertices[4];
    for (std::size_t i = 0; i < count; ++i) {
      std::array<float, 3> texcoord{};
      if (withTexcoords) {
        texcoord = drawnTexcoord(corners[i].texcoord);
      }
      const std::size_t position = corners[i].position;
      vertices[i] = mesh.builder->addCorner(position, &positions_[position * 3],
                                            &normals_[corners[i].normal * 3], texcoord.data(),
                                            colorOf(position));
    }
    if (count == 3) {
      mesh.builder->addTriangle(vertices[0], vertices[1], vertices[2]);
      return;
    }
    mesh.builder->addTriangle(vertices[fanStart], vertices[(fanStart + 1) % 4],
                              vertices[(fanStart + 2) % 4]);
    mesh.builder->addTriangle(vertices[fanStart], vertices[(fanStart + 2) % 4],
                              vertices[(fanStart + 3) % 4]);
  }

  static void deferFace(ObjDeferredMesh& mesh, const Corner* corners, std::size_t count,
                        unsigned fanStart) {
    if (mesh.hasFaces() && mesh.withTexcoords() != corners[0].hasTexcoord) {
      needsGeneralImporter();
    }
    ObjDeferredMesh::Corner numbers[4];
    for (std::size_t i = 0; i < count; ++i) {
      numbers[i].position = numberOf(corners[i].position);
      if (corners[i].hasTexcoord) {
        numbers[i].texcoord = numberOf(corners[i].texcoord);
      }
      if (corners[i].hasNormal) {
        numbers[i].normal = numberOf(corners[i].normal);
      }
    }
    mesh.addFace(std::span(numbers, count), fanStart);
  }

  // An element number as a deferred mesh keeps it.
  static std::uint32_t numberOf(std::size_t element) {
    if (element >= ObjDeferredMesh::kNone) {
      needsGeneralImporter();
    }
    return static_cast<std::uint32_t>(element);
  }

  // A point statement: `count` position index numbers, for the current mesh.
  void readPoints(const std::int32_t* numbers, std::size_t count) {
    std::vector<std::uint32_t> positions(count);
    for (std::size_t i = 0; i < count; ++i) {
      positions[i] = numberOf(resolvedIndex(numbers[i], positions_.size() / 3));
    }
    Mesh& mesh = currentMeshForPrimitives(count);
    if (mesh.builder && mesh.turnedQuadrilateral) {
      needsGeneralImporter();
    }
    if (!mesh.deferred) {
      mesh.deferred.emplace();
      if (mesh.builder) {
        mesh.deferred->besideJoinedFaces(mesh.builder->withTexcoords());
      }
    }
    for (const std::uint32_t position : positions) {
      mesh.deferred->addPoint(position);
    }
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
    orvanel::import::detail::MeshArrays arrays;
    arrays.positions = std::move(positions_);
    if (normals_.size() == count * 3) {
      arrays.normals = std::move(normals_);
    }
    arrays.colors = std::move(colors_);
    arrays.points = true;
    auto scene = sg::Scene::make();
    scene->rootNode()->addChild(import::detail::makeMeshNode(
        std::move(arrays), {}, import::detail::whiteLambertMaterial()));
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
    meshes_.push_back(Mesh{std::move(name), kNoMaterial, std::nullopt, std::nullopt, 0});
    currentMesh_ = meshes_.size() - 1;
    if (currentObject_) {
      objects_[*currentObject_].meshes.push_back(*currentMesh_);
    }
  }

  // One geometry for the meshes of a node, with an element per mesh, as the general road
  // assembles them: an attribute some meshes lack is zero for them.
  static std::shared_ptr<sg::Geometry> geometryOf(std::vector<Part>& parts) {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> texcoords;
    std::vector<float> colors;
    bool withNormals = false;
    bool withTexcoords = false;
    bool withColors = false;
    for (const Part& part : parts) {
      withNormals = withNormals || part.mesh.builder.withNormals();
      withTexcoords = withTexcoords || part.mesh.builder.withTexcoords();
      withColors = withColors || part.mesh.builder.withColors();
    }
    std::vector<std::shared_ptr<sg::GeometryElement>> elements;
    std::vector<std::shared_ptr<sg::Material>> elementMaterials;
    if (parts.size() == 1) {
      ObjMeshBuilder& builder = parts.front().mesh.builder;
      positions = std::move(builder.positions());
      normals = std::move(builder.normals());
      texcoords = std::move(builder.texcoords());
      colors = std::move(builder.colors());
    }
    std::uint32_t offset = 0;
    for (Part& part : parts) {
      ObjMeshBuilder& builder = part.mesh.builder;
      std::vector<std::uint32_t> indices = std::move(builder.triangles());
      if (parts.size() > 1) {
        const std::size_t vertices = builder.vertexCount();
        positions.insert(positions.end(), builder.positions().begin(), builder.positions().end());
        appendOrFill(normals, builder.normals(), withNormals, vertices * 3, 0.0f);
        appendOrFill(texcoords, builder.texcoords(), withTexcoords, vertices * 2, 0.0f);
        appendOrFill(colors, builder.colors(), withColors, vertices * 4, 1.0f);
        for (std::uint32_t& index : indices) {
          index += offset;
        }
        offset += static_cast<std::uint32_t>(vertices);
      }
      elements.push_back(sg::GeometryElement::make(
          part.mesh.points ? sg::PrimitiveType::point : sg::PrimitiveType::triangles,
          std::move(indices), {}));
      if (part.mesh.points) {
        orvanel::import::detail::usePointCloudSize(*elements.back());
      }
      elementMaterials.push_back(part.material);
    }
    std::vector<std::shared_ptr<sg::GeometrySource>> sources;
    sources.push_back(
        sg::GeometrySource::make(sg::GeometrySemantic::vertex, 3, std::move(positions)));
    if (withNormals) {
      sources.push_back(
          sg::GeometrySource::make(sg::GeometrySemantic::normal, 3, std::move(normals)));
    }
    if (withColors) {
      sources.push_back(
          sg::GeometrySource::make(sg::GeometrySemantic::color, 4, std::move(colors)));
    }
    if (withTexcoords) {
      sources.push_back(
          sg::GeometrySource::make(sg::GeometrySemantic::texcoord, 2, std::move(texcoords), 0));
    }
    auto geometry = sg::Geometry::make(std::move(sources), std::move(elements));
    if (parts.size() == 1 && !parts.front().name.empty()) {
      geometry->name = parts.front().name;
    }
    geometry->setMaterials(std::move(elementMaterials));
    return geometry;
  }

  // Appends a mesh's values of one attribute, or `count` times `fill` when it has none.
  static void appendOrFill(std::vector<float>& values, const std::vector<float>& own, bool used,
                           std::size_t count, float fill) {
    if (!used) {
      return;
    }
    if (own.empty()) {
      values.resize(values.size() + count, fill);
    } else {
      values.insert(values.end(), own.begin(), own.end());
    }
  }

  std::string modelFileName_;
  memory::WorkBudget& budget_;
  // Whether a mesh's normals were made without smoothing.
  bool unsmoothed_ = false;
  std::vector<float> positions_;
  std::vector<float> normals_;
  std::vector<float> texcoords_;
  // Four floats per vertex once a vertex has a colour (red, green, blue and an alpha of 1; white
  // for the vertices without one); empty before.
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

std::optional<import::SceneFileLoad> tryLoadObjScene(const std::filesystem::path& file,
                                                     memory::WorkBudget& budget) {
  return tryLoadObjScene(file, budget, detail::kObjBlockBytes);
}

std::optional<import::SceneFileLoad> tryLoadObjScene(const std::filesystem::path& file,
                                                     memory::WorkBudget& budget,
                                                     std::size_t blockBytes) {
  std::optional<import::detail::ModelFileStream> stream =
      orvanel::import::detail::ModelFileStream::open(file);
  if (!stream || stream->size() < kSmallestFile) {
    return std::nullopt;
  }
  try {
    // Charged to a copy until the file is known to be of the kind read here: the general
    // importer's road counts for itself.
    memory::WorkBudget attempt = budget;
    ObjReader reader(file.filename().string(), attempt);
    // The text is parsed a block at a time, and each block's records are applied in file
    // order, so that what is made, charged or refused comes in the order of the lines.
    detail::ObjTextBlocks blocks(*stream, blockBytes);
    while (blocks.next()) {
      reader.readBlock(blocks.records());
    }
    orvanel::import::SceneFileLoad load;
    load.scene = reader.scene();
    load.warnings = reader.warnings();

    budget = std::move(attempt);
    return load;
  } catch (const NeedsGeneralImporter&) {
    return std::nullopt;
  }
}

}  // namespace orvanel::import::obj
