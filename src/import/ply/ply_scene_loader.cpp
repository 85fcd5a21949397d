/*
 * Parses a PLY file in one front-to-back pass and builds a scene with one mesh node. loadPlyScene
 * opens a ModelFileStream and hands it to a PlyReader. Its read() takes the header, checks each
 * declared count against the bytes left and learns the vertex count, then walks the elements in
 * header order. It fills MeshArrays from the first vertex element and the first face element and
 * skips every other record. Vertex properties are routed to slots by name, faces are cut into
 * triangles, and the arrays end as a triangle mesh, a point cloud or nothing. A failed read throws
 * PlyLoadError with a one-sentence reason.
 */
#include "import/ply/ply_scene_loader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>

#include "import/common/mesh_node_assembly.h"
#include "import/common/model_file_stream.h"
#include "import/common/text_numbers.h"
#include "import/ply/ply_header.h"
#include "import/ply/ply_load_error.h"
#include "import/ply/ply_vertex_normals.h"
#include "platform/memory/huge_page_advice.h"

namespace orvanel::import::ply {
namespace {

using detail::PlyElement;
using detail::PlyEncoding;
using detail::PlyHeader;
using detail::PlyProperty;
using detail::PlyType;
using import::detail::MeshArrays;
using import::detail::ModelFileStream;

// Vertex numbers must fit the scene graph's 32-bit indices.
constexpr std::uint64_t kMaximumVertices = std::numeric_limits<std::uint32_t>::max();

// What a vertex property feeds, by its name.
enum class VertexSlot { none, x, y, z, nx, ny, nz, red, green, blue, alpha, u, v };

// One accepted property name and the slot it fills; several spellings share a slot.
struct SlotName {
  std::string_view name;
  VertexSlot slot;
};

// Names match exactly and case-sensitively, so "X" or "Red" feed no slot and their bytes are
// skipped.
constexpr std::array<SlotName, 25> kSlotNames = {{
    {"x", VertexSlot::x},
    {"y", VertexSlot::y},
    {"z", VertexSlot::z},
    {"nx", VertexSlot::nx},
    {"ny", VertexSlot::ny},
    {"nz", VertexSlot::nz},
    {"red", VertexSlot::red},
    {"r", VertexSlot::red},
    {"diffuse_red", VertexSlot::red},
    {"green", VertexSlot::green},
    {"g", VertexSlot::green},
    {"diffuse_green", VertexSlot::green},
    {"blue", VertexSlot::blue},
    {"b", VertexSlot::blue},
    {"diffuse_blue", VertexSlot::blue},
    {"alpha", VertexSlot::alpha},
    {"a", VertexSlot::alpha},
    {"u", VertexSlot::u},
    {"s", VertexSlot::u},
    {"texture_u", VertexSlot::u},
    {"tx", VertexSlot::u},
    {"v", VertexSlot::v},
    {"t", VertexSlot::v},
    {"texture_v", VertexSlot::v},
    {"ty", VertexSlot::v},
}};

// A list property never feeds a slot, even one named x; an unknown name gives none, which makes
// the reader skip the property.
VertexSlot slotNamed(const PlyProperty& property) {
  if (property.isList) {
    return VertexSlot::none;
  }
  for (const SlotName& entry : kSlotNames) {
    if (entry.name == property.name) {
      return entry.slot;
    }
  }
  return VertexSlot::none;
}

// A colour component scaled to 0 … 1: integers by their type's largest value, floats as they
// are.
float colorComponent(double value, PlyType type) {
  // Example: a uint8 red of 200 becomes 200 / 255 ≈ 0.784 and an int16 of 16384 about 0.5;
  // negative signed values give negative components, as nothing clamps them.
  switch (type) {
    case PlyType::int8:
      return static_cast<float>(value) / 127.0f;
    case PlyType::uint8:
      return static_cast<float>(value) / 255.0f;
    case PlyType::int16:
      return static_cast<float>(value) / 32767.0f;
    case PlyType::uint16:
      return static_cast<float>(value) / 65535.0f;
    case PlyType::int32:
      // The 32-bit cases divide in double so the full integer keeps its precision before narrowing
      // to float.
      return static_cast<float>(value / 2147483647.0);
    case PlyType::uint32:
      return static_cast<float>(value / 4294967295.0);
    case PlyType::float32:
    case PlyType::float64:
      return static_cast<float>(value);
  }
  // Reached only for a type value outside the enumerators, which is then passed through like a
  // float.
  return static_cast<float>(value);
}

// Only lists with these two names are read as a face's corners; every other face property is
// skipped.
bool isIndexList(const PlyProperty& property) {
  return property.isList && (property.name == "vertex_indices" || property.name == "vertex_index");
}

// Quads are cut along the diagonal from their concave corner (the first corner when convex):
// the corner whose two angles to the opposite corner add up to more than a half turn.
unsigned quadStartCorner(const float* positions, const std::uint32_t* quad) {
  // Corner numbers wrap modulo 4, so corner + 3 is the corner before and corner + 2 the opposite
  // one.
  const auto at = [&](unsigned corner) { return positions + std::size_t{quad[corner % 4]} * 3; };
  // A zero-length edge (two corners at one point) stays the zero vector; its dot product is 0, so
  // its angle counts as a quarter turn.
  const auto unitFrom = [](const float* from, const float* to, float* out) {
    for (int axis = 0; axis < 3; ++axis) {
      out[axis] = to[axis] - from[axis];
    }
    const float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    if (length != 0.0f) {
      const float inverse = 1.0f / length;
      for (int axis = 0; axis < 3; ++axis) {
        out[axis] *= inverse;
      }
    }
  };
  const auto dot = [](const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  };
  for (unsigned corner = 0; corner < 4; ++corner) {
    float left[3], diagonal[3], right[3];
    unitFrom(at(corner), at(corner + 3), left);
    unitFrom(at(corner), at(corner + 2), diagonal);
    unitFrom(at(corner), at(corner + 1), right);
    // At a convex corner the two angles add up to its interior angle, below a half turn; at a
    // reflex corner the diagonal lies inside the angle and the sum exceeds a half turn. A NaN from
    // rounding past ±1 compares false, so that corner is passed over.
    const float angle = std::acos(dot(left, diagonal)) + std::acos(dot(right, diagonal));
    if (angle > static_cast<float>(M_PI)) {
      return corner;
    }
  }
  // No corner passed the test (a convex, flat or degenerate quad), so the cut starts at corner 0.
  return 0;
}

// One reader serves one call of read(), which consumes the stream and moves arrays_ into the
// scene.
class PlyReader {
 public:
  PlyReader(import::detail::ModelFileStream& stream, std::string fileName,
            memory::WorkBudget& budget)
      : stream_(stream), fileName_(std::move(fileName)), budget_(budget) {}

  std::shared_ptr<sg::Scene> read() {
    header_ = detail::readPlyHeader(stream_, fileName_);
    // Counts are checked before anything is reserved, so a header declaring huge counts fails
    // before memory is taken for them.
    checkCounts();
    for (const PlyElement& element : header_.elements) {
      if (element.name == "vertex") {
        // Example: a count of 4294967295 is still accepted, and one more fails.
        if (element.count > kMaximumVertices) {
          fail("it has more vertices than can be indexed");
        }
        // Known before any face is read, so faces may come first.
        vertexCount_ = static_cast<std::size_t>(element.count);
        break;
      }
    }
    // The stream only moves forward, so elements are consumed in header order. A second vertex or
    // face element is skipped like an unknown one.
    for (const PlyElement& element : header_.elements) {
      if (element.name == "vertex" && !verticesRead_) {
        readVertices(element);
        verticesRead_ = true;
      } else if (element.name == "face" && !facesRead_) {
        readFaces(element);
        facesRead_ = true;
        // An empty face element counts as no faces, so its vertices still become a point cloud.
        hasFaceRecords_ = element.count > 0;
      } else {
        skipElement(element);
      }
    }
    auto scene = sg::Scene::make();
    if (arrays_.triangles.empty()) {
      // Vertices without faces are a point cloud. A file without vertices or their x, y and z,
      // or whose faces all lack an area, has nothing to draw.
      if (!hasFaceRecords_ && hasPositions_ && !arrays_.positions.empty()) {
        arrays_.points = true;
        // The point cloud is charged by its vertex count, at three position floats per vertex.
        orvanel::import::detail::chargeMeshNode(budget_, arrays_.positions.size() / 3);
        scene->rootNode()->addChild(import::detail::makeMeshNode(
            std::move(arrays_), {}, import::detail::whiteLambertMaterial()));
      }
      return scene;
    }
    // Charged by triangle count, at three indices per triangle.
    orvanel::import::detail::chargeMeshNode(budget_, arrays_.triangles.size() / 3);
    // Normals are computed only once every face is in, since a vertex's normal depends on all
    // triangles that use it.
    if (!hasNormals_) {
      arrays_.normals = detail::plyVertexNormals(arrays_.positions, arrays_.triangles);
    }
    scene->rootNode()->addChild(import::detail::makeMeshNode(
        std::move(arrays_), {}, import::detail::whiteLambertMaterial()));
    return scene;
  }

 private:
  // Example: fail("x") for a.ply throws "The PLY file a.ply could not be read: x."; reasons are
  // written without a final full stop.
  [[noreturn]] void fail(const std::string& reason) const {
    throw PlyLoadError("The PLY file " + fileName_ + " could not be read: " + reason + ".");
  }

  // Both byte orders count as binary; only ascii is read token by token.
  bool binary() const { return header_.encoding != PlyEncoding::ascii; }

  // Every record takes some bytes, so the counts of the header can never ask for more records
  // than the bytes after it could hold.
  void checkCounts() {
    // Example: a binary element of 10-byte records declaring 1000 records with 5000 bytes left
    // fails, since 1000 > 5000 / 10. Dividing first keeps count times size from overflowing; the
    // total then catches elements that fit one at a time but not together.
    std::uint64_t needed = 0;
    for (const PlyElement& element : header_.elements) {
      const std::uint64_t size =
          std::max<std::uint64_t>(element.minimumRecordSize(header_.encoding), 1);
      if (element.count > stream_.remaining() / size) {
        // The name is cut to 40 characters to keep the message short.
        fail("its element \"" + element.name.substr(0, 40) + "\" declares " +
             std::to_string(element.count) + " records but the file is too short for them");
      }
      needed += element.count * size;
    }
    if (needed > stream_.remaining()) {
      fail("its elements declare more records than the file holds");
    }
  }

  [[noreturn]] void failCutShort() const { fail("the file ends inside its elements"); }

  // One scalar of `type`: the next token of a text file, the next bytes of a binary one.
  double value(PlyType type) {
    // In text files every token is parsed as a double; the type matters only to colour scaling
    // later.
    if (!binary()) {
      const std::string_view token = stream_.nextToken();
      // An empty token means the text ran out before the records did.
      if (token.empty()) {
        failCutShort();
      }
      const std::optional<double> number = import::detail::numberOfToken<double>(token);
      if (!number) {
        fail("\"" + std::string(token.substr(0, 40)) + "\" is not a number");
      }
      return *number;
    }
    const std::size_t size = detail::plyTypeSize(type);
    // request makes size bytes available at data(); consume then moves past them.
    if (!stream_.request(size)) {
      failCutShort();
    }
    const double number = binaryScalar(stream_.data(), type);
    stream_.consume(size);
    return number;
  }

  // The scalar of `type` a binary file holds at `at`.
  double binaryScalar(const unsigned char* at, PlyType type) const {
    unsigned char bytes[8];
    const std::size_t size = detail::plyTypeSize(type);
    std::memcpy(bytes, at, size);
    // Bytes are reversed when the file's byte order differs from the host's. Example: int16 bytes
    // 01 02 in a big-endian file become 02 01 on a little-endian host and read as 258.
    if ((header_.encoding == PlyEncoding::binaryBigEndian) !=
        (std::endian::native == std::endian::big)) {
      std::reverse(bytes, bytes + size);
    }
    // Each value is copied into a variable of its type with memcpy, so a value at an unaligned
    // place in the buffer is never read in place.
    switch (type) {
      case PlyType::int8:
        return static_cast<std::int8_t>(bytes[0]);
      case PlyType::uint8:
        return bytes[0];
      case PlyType::int16: {
        std::int16_t v;
        std::memcpy(&v, bytes, 2);
        return v;
      }
      case PlyType::uint16: {
        std::uint16_t v;
        std::memcpy(&v, bytes, 2);
        return v;
      }
      case PlyType::int32: {
        std::int32_t v;
        std::memcpy(&v, bytes, 4);
        return v;
      }
      case PlyType::uint32: {
        std::uint32_t v;
        std::memcpy(&v, bytes, 4);
        return v;
      }
      case PlyType::float32: {
        float v;
        std::memcpy(&v, bytes, 4);
        return v;
      }
      case PlyType::float64: {
        double v;
        std::memcpy(&v, bytes, 8);
        return v;
      }
    }
    // Reached only for a type value outside the enumerators.
    return 0.0;
  }

  // A list count or vertex number: a whole number that is not negative.
  std::uint64_t count(PlyType type, const char* what) { return wholeNumber(value(type), what); }

  std::uint64_t wholeNumber(double number, const char* what) const {
    // Example: 3.0 passes, while 2.5 and -1 fail. NaN fails too, because the negated >= is true
    // for it. The 1e18 bound keeps the cast to uint64 in range.
    if (!(number >= 0.0) || number != std::floor(number) || number > 1e18) {
      fail(std::string(what) + " is not a whole number that is at least 0");
    }
    return static_cast<std::uint64_t>(number);
  }

  void skipProperty(const PlyProperty& property) {
    if (!property.isList) {
      if (binary()) {
        if (!stream_.skip(detail::plyTypeSize(property.type))) {
          failCutShort();
        }
      } else {
        value(property.type);
      }
      return;
    }
    // A list stores its length first, in countType, so even a skipped list must read that length.
    const std::uint64_t items = count(property.countType, "a list length");
    if (binary()) {
      // Dividing the remaining bytes first keeps items times size from overflowing before the
      // comparison.
      if (items > stream_.remaining() / detail::plyTypeSize(property.type) ||
          !stream_.skip(items * detail::plyTypeSize(property.type))) {
        failCutShort();
      }
    } else {
      // Text lists are skipped token by token, and each token must still parse as a number.
      for (std::uint64_t i = 0; i < items; ++i) {
        value(property.type);
      }
    }
  }

  void skipElement(const PlyElement& element) {
    // A binary element without lists is skipped in one move. Example: 3 float32 properties and 100
    // records skip 1200 bytes. Text or any list falls back to record by record.
    bool fixedSize = binary();
    std::uint64_t recordSize = 0;
    for (const PlyProperty& property : element.properties) {
      fixedSize = fixedSize && !property.isList;
      recordSize += detail::plyTypeSize(property.type);
    }
    if (fixedSize) {
      if (!stream_.skip(recordSize * element.count)) {
        failCutShort();
      }
      return;
    }
    for (std::uint64_t record = 0; record < element.count; ++record) {
      for (const PlyProperty& property : element.properties) {
        skipProperty(property);
      }
    }
  }

  void readVertices(const PlyElement& element) {
    std::vector<VertexSlot> slots;
    bool hasColors = false;
    bool hasTexcoords = false;
    unsigned coordinates = 0;  // a bit each for x, y and z
    for (const PlyProperty& property : element.properties) {
      const VertexSlot slot = slotNamed(property);
      slots.push_back(slot);
      if (slot == VertexSlot::x || slot == VertexSlot::y || slot == VertexSlot::z) {
        // Slot minus x gives bit 0, 1 or 2, so the mask reaches 7 only when x, y and z are all
        // present.
        coordinates |= 1u << (static_cast<int>(slot) - static_cast<int>(VertexSlot::x));
      }
      // Kept in a member because read() later decides from it whether to compute normals.
      hasNormals_ =
          hasNormals_ || slot == VertexSlot::nx || slot == VertexSlot::ny || slot == VertexSlot::nz;
      hasColors = hasColors || slot == VertexSlot::red || slot == VertexSlot::green ||
                  slot == VertexSlot::blue || slot == VertexSlot::alpha;
      hasTexcoords = hasTexcoords || slot == VertexSlot::u || slot == VertexSlot::v;
    }
    hasPositions_ = coordinates == 7u;
    // Arrays are sized and zero-filled up front, so every vertex holds a value even for slots the
    // file lacks; positions always match the vertex count.
    memory::reserveLarge(arrays_.positions, vertexCount_ * 3);
    arrays_.positions.assign(vertexCount_ * 3, 0.0f);
    if (hasNormals_) {
      memory::reserveLarge(arrays_.normals, vertexCount_ * 3);
      arrays_.normals.assign(vertexCount_ * 3, 0.0f);
    }
    if (hasColors) {
      memory::reserveLarge(arrays_.colors, vertexCount_ * 4);
      arrays_.colors.assign(vertexCount_ * 4, 0.0f);
      for (std::size_t v = 0; v < vertexCount_; ++v) {
        // Alpha starts at 1 (opaque) for files with colours but no alpha property.
        arrays_.colors[v * 4 + 3] = 1.0f;
      }
    }
    if (hasTexcoords) {
      memory::reserveLarge(arrays_.texcoords, vertexCount_ * 2);
      arrays_.texcoords.assign(vertexCount_ * 2, 0.0f);
      for (std::size_t v = 0; v < vertexCount_; ++v) {
        arrays_.texcoords[v * 2 + 1] = 1.0f;  // v = 0, flipped
      }
    }
    // When the batched binary path takes the vertices, the per-value loop below is not needed.
    if (readFixedSizeVertices(element, slots)) {
      return;
    }
    // Text files, and binary files with lists or oversized records, read each value in turn and
    // skip unused ones.
    for (std::size_t v = 0; v < vertexCount_; ++v) {
      for (std::size_t p = 0; p < slots.size(); ++p) {
        const PlyProperty& property = element.properties[p];
        if (slots[p] == VertexSlot::none) {
          skipProperty(property);
          continue;
        }
        const double number = value(property.type);
        store(slots[p], v, number, property.type);
      }
    }
  }

  // Reads the vertices of a binary file whose vertex records all have one size (no lists) a
  // buffer of records at a time, each value from its place in the record; false (having read
  // nothing) for other files.
  bool readFixedSizeVertices(const PlyElement& element, const std::vector<VertexSlot>& slots) {
    if (!binary()) {
      return false;
    }
    std::vector<std::size_t> offsets;
    std::size_t recordSize = 0;
    for (const PlyProperty& property : element.properties) {
      if (property.isList) {
        return false;
      }
      offsets.push_back(recordSize);
      recordSize += detail::plyTypeSize(property.type);
    }
    // A record with no bytes, or one larger than the stream's buffer, cannot be requested as a
    // whole batch.
    if (recordSize == 0 || recordSize > import::detail::ModelFileStream::kBufferSize) {
      return false;
    }
    // Example: with 12-byte records and a kBufferSize of 4096, each batch would hold 341 records;
    // the last batch takes what remains.
    const std::size_t recordsPerBatch = import::detail::ModelFileStream::kBufferSize / recordSize;
    for (std::size_t v = 0; v < vertexCount_;) {
      const std::size_t batch = std::min(recordsPerBatch, vertexCount_ - v);
      // The whole batch must be contiguous at data() before any record in it is decoded.
      if (!stream_.request(batch * recordSize)) {
        failCutShort();
      }
      const unsigned char* record = stream_.data();
      // v advances here, so the outer loop needs no increment of its own.
      for (std::size_t end = v + batch; v < end; ++v, record += recordSize) {
        for (std::size_t p = 0; p < slots.size(); ++p) {
          if (slots[p] != VertexSlot::none) {
            const PlyType type = element.properties[p].type;
            store(slots[p], v, binaryScalar(record + offsets[p], type), type);
          }
        }
      }
      // consume comes only after every value is taken, since record points into the buffer.
      stream_.consume(batch * recordSize);
    }
    return true;
  }

  void store(VertexSlot slot, std::size_t v, double number, PlyType type) {
    // f serves positions, normals and texcoords; colours take the double so 32-bit integers scale
    // at full precision.
    const float f = static_cast<float>(number);
    switch (slot) {
      case VertexSlot::x:
      case VertexSlot::y:
      case VertexSlot::z:
        // The enum lists x, y and z in a row, so slot minus x is the component: z goes to v * 3 +
        // 2. Normals and colours use the same layout.
        arrays_.positions[v * 3 + static_cast<int>(slot) - static_cast<int>(VertexSlot::x)] = f;
        break;
      case VertexSlot::nx:
      case VertexSlot::ny:
      case VertexSlot::nz:
        arrays_.normals[v * 3 + static_cast<int>(slot) - static_cast<int>(VertexSlot::nx)] = f;
        break;
      case VertexSlot::red:
      case VertexSlot::green:
      case VertexSlot::blue:
      case VertexSlot::alpha:
        arrays_.colors[v * 4 + static_cast<int>(slot) - static_cast<int>(VertexSlot::red)] =
            colorComponent(number, type);
        break;
      case VertexSlot::u:
        arrays_.texcoords[v * 2] = f;
        break;
      // Example: a file value of 0.25 is stored as 0.75.
      case VertexSlot::v:
        // Texture rows count from the image's top here, from its bottom in the file.
        arrays_.texcoords[v * 2 + 1] = 1.0f - f;
        break;
      case VertexSlot::none:
        break;
    }
  }

  void readFaces(const PlyElement& element) {
    // One triangle is reserved per face; faces with more corners grow the vector further.
    memory::reserveLarge(arrays_.triangles, static_cast<std::size_t>(element.count) * 3);
    std::vector<std::uint32_t> polygon;
    for (std::uint64_t face = 0; face < element.count; ++face) {
      // The buffer is reused across faces. If a face has two index lists, their corners join into
      // one polygon.
      polygon.clear();
      for (const PlyProperty& property : element.properties) {
        if (!isIndexList(property)) {
          skipProperty(property);
          continue;
        }
        const std::uint64_t corners = count(property.countType, "a face's corner count");
        // Each corner takes at least one byte or token, so a larger count cannot be present; this
        // bounds the loop before any value is read.
        if (corners > stream_.remaining()) {
          failCutShort();
        }
        // A binary list is taken from the buffer in one piece when the file holds it whole (a
        // list cut short is read value by value, to fail where its values do).
        const std::size_t size = detail::plyTypeSize(property.type);
        // In place only for binary lists that fit the buffer and are wholly present; a text list,
        // or a list too long for the buffer, is read value by value.
        const bool inPlace = binary() &&
                             corners <= import::detail::ModelFileStream::kBufferSize / size &&
                             stream_.request(corners * size);
        for (std::uint64_t corner = 0; corner < corners; ++corner) {
          const std::uint64_t index =
              inPlace ? wholeNumber(binaryScalar(stream_.data() + corner * size, property.type),
                                    "a vertex index")
                      : count(property.type, "a vertex index");
          // Checked against the vertex count taken from the header, so this holds even when faces
          // come before vertices.
          if (index >= vertexCount_) {
            fail("a face names vertex " + std::to_string(index) + " of " +
                 std::to_string(vertexCount_));
          }
          polygon.push_back(static_cast<std::uint32_t>(index));
        }
        if (inPlace) {
          stream_.consume(corners * size);
        }
      }
      appendPolygon(polygon);
    }
  }

  void appendPolygon(const std::vector<std::uint32_t>& polygon) {
    std::vector<std::uint32_t>& out = arrays_.triangles;
    if (polygon.size() == 3) {
      out.insert(out.end(), polygon.begin(), polygon.end());
    } else if (polygon.size() == 4) {
      // When faces come before vertices, positions are still empty, so the quad is cut from corner
      // 0.
      const unsigned start =
          verticesRead_ ? quadStartCorner(arrays_.positions.data(), polygon.data()) : 0;
      const auto corner = [&](unsigned i) { return polygon[(start + i) % 4]; };
      // Example: with start 1 the quad q0 q1 q2 q3 becomes (q1, q2, q3) and (q1, q3, q0).
      out.insert(out.end(), {corner(0), corner(1), corner(2), corner(0), corner(2), corner(3)});
    } else if (polygon.size() > 4) {
      // Fan from the first corner. Example: the pentagon 0 1 2 3 4 gives (0, 1, 2), (0, 2, 3) and
      // (0, 3, 4).
      for (std::size_t i = 1; i + 1 < polygon.size(); ++i) {
        out.insert(out.end(), {polygon[0], polygon[i], polygon[i + 1]});
      }
    }
    // Faces of one or two corners have no area and are left out.
  }

  // stream_ and budget_ are referenced, not owned, and must outlive the reader.
  orvanel::import::detail::ModelFileStream& stream_;
  std::string fileName_;
  memory::WorkBudget& budget_;
  PlyHeader header_;
  orvanel::import::detail::MeshArrays arrays_;
  // Set from the header before any record is read; it sizes the vertex arrays and bounds face
  // indices. It stays 0 without a vertex element, so then any face index fails.
  std::size_t vertexCount_ = 0;
  bool hasNormals_ = false;
  // Also tells appendPolygon whether positions hold real values yet.
  bool verticesRead_ = false;
  bool facesRead_ = false;
  // False when no face element was read or it was empty; only then can vertices become a point
  // cloud.
  bool hasFaceRecords_ = false;
  bool hasPositions_ = false;  // the vertex element has x, y and z
};

}  // namespace

orvanel::import::SceneFileLoad loadPlyScene(const std::filesystem::path& file,
                                            const import::SceneFileLoadOptions& options) {
  // Only the file name, not the full path, appears in error messages.
  const std::string fileName = file.filename().string();
  std::optional<import::detail::ModelFileStream> stream =
      import::detail::ModelFileStream::open(file);
  if (!stream) {
    throw PlyLoadError("The PLY file " + fileName + " could not be opened as a regular file.");
  }
  orvanel::import::SceneFileLoad result;
  // options.budget is dereferenced, so it must point to a budget.
  result.scene = PlyReader(*stream, fileName, *options.budget).read();
  return result;
}

}  // namespace orvanel::import::ply
