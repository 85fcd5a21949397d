#include "import/fbx/mesh_reader.h"

#include "import/fbx/fbx_load_error.h"
#include "platform/memory/huge_page_advice.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <span>

namespace orvanel::import::fbx::detail {

namespace {

// Attribute values are decoded straight into vectors of these: N doubles side by side.
static_assert(sizeof(glm::dvec2) == 2 * sizeof(double) &&
              sizeof(glm::dvec3) == 3 * sizeof(double) && sizeof(glm::dvec4) == 4 * sizeof(double));

enum class Mapping { polygonVertex, vertex, polygon, allSame, unsupported };

Mapping mappingOf(const Record& layer) {
  const Record* record = layer.child("MappingInformationType");
  const std::string mode = record && !record->values.empty() && record->values[0].isText()
                               ? record->values[0].text
                               : "ByPolygonVertex";
  if (mode == "ByPolygonVertex") {
    return Mapping::polygonVertex;
  }
  if (mode == "ByVertex" || mode == "ByVertice" || mode == "ByControlPoint") {
    return Mapping::vertex;
  }
  if (mode == "ByPolygon") {
    return Mapping::polygon;
  }
  if (mode == "AllSame") {
    return Mapping::allSame;
  }
  return Mapping::unsupported;
}

bool usesIndexTable(const Record& layer) {
  const Record* record = layer.child("ReferenceInformationType");
  if (!record || record->values.empty() || !record->values[0].isText()) {
    return false;
  }
  return record->values[0].text == "IndexToDirect" || record->values[0].text == "Index";
}

const RecordValue* arrayOf(const Record& parent, std::string_view name) {
  const Record* record = parent.child(name);
  if (!record || record->values.empty()) {
    return nullptr;
  }
  return &record->values.front();
}

std::uint32_t clampIndex(std::int64_t index, std::size_t count) {
  if (index < 0) {
    return 0;
  }
  if (static_cast<std::uint64_t>(index) >= count) {
    return static_cast<std::uint32_t>(count - 1);
  }
  return static_cast<std::uint32_t>(index);
}

// Per-corner indices into a value table of `valueCount` entries.
bool resolveIndices(const Record& layer, const char* indexName, std::size_t valueCount,
                    const Mesh& mesh, memory::LargeArray<std::uint32_t>& out) {
  const Mapping mapping = mappingOf(layer);
  if (mapping == Mapping::unsupported || valueCount == 0) {
    return false;
  }
  std::vector<std::int64_t> table;
  const bool indexed = usesIndexTable(layer);
  if (indexed) {
    const RecordValue* indices = arrayOf(layer, indexName);
    if (!indices) {
      return false;
    }
    table = indices->integerArray();  // small next to the values
  }
  auto lookup = [&](std::size_t element) -> std::uint32_t {
    if (!indexed) {
      return clampIndex(static_cast<std::int64_t>(element), valueCount);
    }
    if (table.empty()) {
      return 0;
    }
    return clampIndex(table[std::min(element, table.size() - 1)], valueCount);
  };
  const std::size_t cornerCount = mesh.vertexIndices().size();
  // Written corner by corner into fresh storage, not zero-filled first.
  out.clear();
  memory::reserveLarge(out, cornerCount);
  switch (mapping) {
    case Mapping::polygonVertex:
      for (std::size_t corner = 0; corner < cornerCount; ++corner) {
        out.push_back(lookup(corner));
      }
      break;
    case Mapping::vertex:
      for (std::size_t corner = 0; corner < cornerCount; ++corner) {
        out.push_back(lookup(mesh.vertexIndices()[corner]));
      }
      break;
    case Mapping::polygon:
      out.resize(cornerCount);
      for (std::size_t face = 0; face < mesh.faces.size(); ++face) {
        const std::uint32_t value = lookup(face);
        const Face& f = mesh.faces[face];
        std::fill(out.begin() + f.indexBegin, out.begin() + f.indexBegin + f.indexCount, value);
      }
      break;
    case Mapping::allSame:
      out.assign(cornerCount, lookup(0));
      break;
    case Mapping::unsupported:
      return false;
  }
  return true;
}

template <int N>
VertexAttribute<glm::vec<N, double>> readLayer(const Record& layer, const char* valuesName,
                                               const char* indexName, const Mesh& mesh,
                                               std::vector<std::string>& warnings) {
  VertexAttribute<glm::vec<N, double>> attribute;
  const RecordValue* values = arrayOf(layer, valuesName);
  if (!values || mesh.vertexIndices().empty()) {
    return attribute;
  }
  if (values->arraySize() % N != 0) {
    warnings.push_back("Mesh layer " + layer.name +
                       " has a value count that is not a multiple of " + std::to_string(N) +
                       "; the layer is ignored.");
    return attribute;
  }
  memory::reserveLarge(attribute.values, values->arraySize() / N);
  attribute.values.resize(values->arraySize() / N);
  values->copyReals(reinterpret_cast<double*>(attribute.values.data()));
  if (!resolveIndices(layer, indexName, attribute.values.size(), mesh, attribute.indices)) {
    return {};
  }
  attribute.exists = true;
  return attribute;
}

std::string layerName(const Record& layer) {
  const Record* name = layer.child("Name");
  return name && !name->values.empty() && name->values[0].isText() ? name->values[0].text
                                                                   : std::string();
}

// Splits the polygon vertex indices `stored` into faces and writes each corner's control point
// into `out` (as many entries as `stored`; it may be the same memory). The last corner of a
// polygon is stored as ~index.
template <typename Stored>
void readPolygons(std::span<const Stored> stored, std::uint32_t* out, Mesh& mesh) {
  const std::size_t controlPoints = mesh.vertices().size();
  mesh.faces.reserve(static_cast<std::size_t>(
      std::count_if(stored.begin(), stored.end(), [](Stored i) { return i < 0; }) + 1));
  std::uint32_t faceBegin = 0;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    std::int64_t index = stored[i];
    const bool last = index < 0 || i + 1 == stored.size();
    if (index < 0) {
      index = -index - 1;
    }
    out[i] = controlPoints == 0 ? 0 : clampIndex(index, controlPoints);
    if (last) {
      const std::uint32_t count = static_cast<std::uint32_t>(i + 1) - faceBegin;
      mesh.faces.push_back({faceBegin, count});
      if (count >= 3) {
        mesh.numTriangles += count - 2;
        mesh.maxFaceTriangles = std::max<std::size_t>(mesh.maxFaceTriangles, count - 2);
      }
      faceBegin = static_cast<std::uint32_t>(i + 1);
    }
  }
}

// The triangles polygon vertex indices make (a polygon of n corners n − 2), counted from a
// binary document's stored array a block at a time; nothing for indices stored otherwise.
std::optional<std::uint64_t> countTriangles(const RecordValue& polygons) {
  std::uint64_t triangles = 0;
  std::uint64_t corners = 0;
  const bool counted = polygons.visitInt32([&](std::span<const std::int32_t> indices) {
    for (const std::int32_t index : indices) {
      ++corners;
      if (index < 0) {
        triangles += corners >= 3 ? corners - 2 : 0;
        corners = 0;
      }
    }
  });
  if (!counted) {
    return std::nullopt;
  }
  return triangles + (corners >= 3 ? corners - 2 : 0);
}

// The control points: the position attribute's values, decoded in place. A trailing partial
// vertex is dropped.
void readControlPoints(const Record& geometry, memory::LargeArray<glm::dvec3>& controlPoints) {
  const RecordValue* vertices = arrayOf(geometry, "Vertices");
  if (!vertices) {
    return;
  }
  if (vertices->arraySize() % 3 == 0) {
    memory::reserveLarge(controlPoints, vertices->arraySize() / 3);
    controlPoints.resize(vertices->arraySize() / 3);
    vertices->copyReals(reinterpret_cast<double*>(controlPoints.data()));
  } else {
    std::vector<double> scratch;
    const std::vector<double>& numbers = vertices->realValues(scratch);
    controlPoints.resize(numbers.size() / 3);
    std::copy_n(numbers.begin(), controlPoints.size() * 3,
                reinterpret_cast<double*>(controlPoints.data()));
  }
}

// The faces and each corner's control point (the position attribute's indices, decoded in
// place). Returns whether the mesh's triangles were charged to `budget` already.
bool readPolygonCorners(const Record& geometry, Mesh& mesh, memory::WorkBudget* budget) {
  const RecordValue* polygons = arrayOf(geometry, "PolygonVertexIndex");
  if (!polygons) {
    return false;
  }
  if (polygons->arraySize() >= std::numeric_limits<std::uint32_t>::max()) {
    throw LoadError("Corrupted FBX file: a mesh has too many polygon corners.");
  }
  // A few kilobytes of compressed indices may stand for millions of triangles: when the
  // corners alone could pass what the budget has left, the triangles are counted from the
  // stored bytes first, without holding them.
  bool trianglesCharged = false;
  using Measure = memory::WorkBudget::Measure;
  if (budget != nullptr && polygons->arraySize() > budget->limit(Measure::triangles) -
                                                       budget->used(Measure::triangles)) {
    if (const std::optional<std::uint64_t> triangles = countTriangles(*polygons)) {
      budget->charge(Measure::triangles, *triangles);
      trianglesCharged = true;
    }
  }
  auto& cornerPoints = mesh.vertexPosition.indices;
  memory::reserveLarge(cornerPoints, polygons->arraySize());
  cornerPoints.resize(polygons->arraySize());
  static_assert(sizeof(std::int32_t) == sizeof(std::uint32_t));
  auto* stored = reinterpret_cast<std::int32_t*>(cornerPoints.data());
  if (polygons->copyInt32(stored)) {
    // Each entry is read before it is overwritten with its control point.
    readPolygons(std::span<const std::int32_t>(stored, cornerPoints.size()), cornerPoints.data(),
                 mesh);
  } else {
    std::vector<std::int64_t> scratch;
    const std::vector<std::int64_t>& indices = polygons->integerValues(scratch);
    cornerPoints.resize(indices.size());
    readPolygons(std::span<const std::int64_t>(indices), cornerPoints.data(), mesh);
  }
  return trianglesCharged;
}

// The material slot of each face from a "LayerElementMaterial" layer: one for all faces, or one
// per face (no more than there are faces). Negative slots read as 0.
void readFaceMaterials(const Record& layer, Mesh& mesh) {
  const RecordValue* materials = arrayOf(layer, "Materials");
  if (!materials) {
    return;
  }
  const std::vector<std::int64_t> indices = materials->integerArray();
  auto toSlot = [](std::int64_t index) {
    return index < 0 ? 0u
                     : static_cast<std::uint32_t>(std::min<std::int64_t>(
                           index, std::numeric_limits<std::uint32_t>::max()));
  };
  if (mappingOf(layer) == Mapping::allSame) {
    mesh.faceMaterial.assign(mesh.faces.size(), indices.empty() ? 0 : toSlot(indices[0]));
  } else {
    const std::size_t count = std::min(indices.size(), mesh.faces.size());
    mesh.faceMaterial.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      mesh.faceMaterial[i] = toSlot(indices[i]);
    }
  }
}

// The attribute layers of the mesh: the first normal, tangent, colour and material layer that
// holds data, and every UV set that does.
void readLayers(const Record& geometry, Mesh& mesh, std::vector<std::string>& warnings) {
  for (const Record& layer : geometry.children) {
    if (layer.name == "LayerElementNormal" && !mesh.vertexNormal.exists) {
      mesh.vertexNormal = readLayer<3>(layer, "Normals", "NormalsIndex", mesh, warnings);
      if (!mesh.vertexNormal.exists) {
        mesh.vertexNormal = readLayer<3>(layer, "Normals", "NormalIndex", mesh, warnings);
      }
    } else if (layer.name == "LayerElementTangent" && !mesh.vertexTangent.exists) {
      mesh.vertexTangent = readLayer<3>(layer, "Tangents", "TangentsIndex", mesh, warnings);
      if (!mesh.vertexTangent.exists) {
        mesh.vertexTangent = readLayer<3>(layer, "Tangents", "TangentIndex", mesh, warnings);
      }
    } else if (layer.name == "LayerElementColor" && !mesh.vertexColor.exists) {
      mesh.vertexColor = readLayer<4>(layer, "Colors", "ColorIndex", mesh, warnings);
    } else if (layer.name == "LayerElementUV") {
      UvSet set;
      set.name = layerName(layer);
      set.uv = readLayer<2>(layer, "UV", "UVIndex", mesh, warnings);
      if (set.uv.exists) {
        mesh.uvSets.push_back(std::move(set));
      }
    } else if (layer.name == "LayerElementMaterial" && mesh.faceMaterial.empty()) {
      readFaceMaterials(layer, mesh);
    }
  }
}

}  // namespace

Mesh readMesh(const Record& geometry, std::vector<std::string>& warnings,
              memory::WorkBudget* budget) {
  Mesh mesh;
  readControlPoints(geometry, mesh.vertexPosition.values);
  const bool trianglesCharged = readPolygonCorners(geometry, mesh, budget);
  mesh.vertexPosition.exists =
      !mesh.vertexPosition.values.empty() && !mesh.vertexPosition.indices.empty();
  // Before the layers, which take memory per corner each: a few kilobytes of compressed indices
  // may stand for millions of triangles.
  if (budget != nullptr && !trianglesCharged) {
    budget->charge(memory::WorkBudget::Measure::triangles, mesh.numTriangles);
  }
  readLayers(geometry, mesh, warnings);
  return mesh;
}

}  // namespace orvanel::import::fbx::detail
