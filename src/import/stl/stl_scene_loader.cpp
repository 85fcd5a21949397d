/*
 * Reads an STL file, text or binary, into a scene of mesh nodes that share one white default
 * material. loadStlScene opens the file as a stream and hands it to StlReader, which chooses the
 * kind from the first bytes and the file's size, feeds facets into StlFacetArrays, and adds one
 * mesh node per solid with facets. A binary file yields at most one node. Each node is charged to
 * the work budget by its triangle count before it is made, and each failure is thrown as
 * StlLoadError naming the file.
 */
#include "import/stl/stl_scene_loader.h"

#include <bit>
#include <cstring>
#include <string>

#include "import/common/mesh_node_assembly.h"
#include "import/common/model_file_stream.h"
#include "import/common/text_numbers.h"
#include "import/stl/stl_facet_arrays.h"
#include "import/stl/stl_load_error.h"

namespace orvanel::import::stl {
namespace {

using import::detail::ModelFileStream;

// A binary file is an 80-byte header and a 4-byte triangle count, followed by 50 bytes per
// triangle.
constexpr std::size_t kHeaderSize = 80;
constexpr std::size_t kRecordSize = 50;
// The largest number of triangles whose vertices 32-bit indices can still address.
constexpr std::uint64_t kMaximumTriangles = 0xFFFFFFFFull / 3;

// The count and the floats are copied straight from the file's bytes, so they come out right only
// on a little-endian host.
static_assert(std::endian::native == std::endian::little, "binary STL is read in place");

// The default material of both STL kinds: white, with a white specular highlight.
std::shared_ptr<sg::Material> defaultMaterial() {
  auto material = sg::Material::make();
  material->name = "DefaultMaterial";
  material->diffuse.contents = sg::Color::white();
  material->specular.contents = sg::Color::white();
  return material;
}

class StlReader {
 public:
  StlReader(import::detail::ModelFileStream& stream, std::string fileName,
            memory::WorkBudget& budget)
      : stream_(stream), fileName_(std::move(fileName)), budget_(budget) {}

  std::shared_ptr<sg::Scene> read() {
    auto scene = sg::Scene::make();
    const bool textFile = startsWithSolid();
    std::uint32_t declared = 0;
    // The binary reading fits only when the header, the count and the declared records add up to
    // the file's exact size: a count of 2 needs 80 + 4 + 100 = 184 bytes.
    const bool binarySized =
        binaryCount(declared) &&
        kHeaderSize + 4 + std::uint64_t{declared} * kRecordSize == stream_.size();
    // Binary files may begin with "solid" too; their size then tells them apart.
    if (textFile && !binarySized) {
      readText(*scene);
    } else {
      readBinary(*scene);
    }
    return scene;
  }

 private:
  // Every message reads "The STL file <name> could not be read: <reason>."
  [[noreturn]] void fail(const std::string& reason) const {
    throw StlLoadError("The STL file " + fileName_ + " could not be read: " + reason + ".");
  }

  bool startsWithSolid() {
    // Leading text space is skipped and at most five bytes are compared, all within the 84 bytes
    // requested; a shorter file is examined only as far as it goes.
    stream_.request(kHeaderSize + 4);
    const auto* bytes = stream_.data();
    std::size_t i = 0;
    while (i < stream_.available() && import::detail::isTextSpace(bytes[i])) {
      ++i;
    }
    const std::string_view rest(reinterpret_cast<const char*>(bytes) + i,
                                std::min<std::size_t>(stream_.available() - i, 5));
    return import::detail::sameWordIgnoringCase(rest, "solid");
  }

  bool binaryCount(std::uint32_t& count) {
    if (!stream_.request(kHeaderSize + 4)) {
      return false;
    }
    std::memcpy(&count, stream_.data() + kHeaderSize, 4);
    return true;
  }

  void readBinary(sg::Scene& scene) {
    std::uint32_t count = 0;
    if (!binaryCount(count)) {
      fail("it is shorter than the 84 bytes of a binary STL header");
    }
    stream_.consume(kHeaderSize + 4);
    // The count is checked against the bytes left before it sizes the reserve below: 1,000
    // declared triangles need 50,000 bytes after the header. The product is taken in 64 bits, so
    // it cannot wrap.
    if (std::uint64_t{count} * kRecordSize > stream_.remaining()) {
      fail("it declares " + std::to_string(count) + " triangles but holds only " +
           std::to_string(stream_.remaining() / kRecordSize));
    }
    if (count > kMaximumTriangles) {
      fail("it declares more triangles than can be indexed");
    }
    // An empty binary solid leaves the scene without nodes.
    if (count == 0) {
      return;
    }
    orvanel::import::detail::chargeMeshNode(budget_, count);
    StlFacetArrays facets;
    facets.reserve(count);
    std::uint32_t left = count;
    while (left > 0) {
      // Batches are cut to what the stream's buffer holds, so each request stays within the
      // buffer.
      const std::size_t batch =
          std::min<std::size_t>(left, import::detail::ModelFileStream::kBufferSize / kRecordSize);
      if (!stream_.request(batch * kRecordSize)) {
        fail("the file ends inside its triangles");
      }
      const unsigned char* record = stream_.data();
      for (std::size_t t = 0; t < batch; ++t, record += kRecordSize) {
        float values[12];
        // Each record's first three floats are the file normal and the next nine are the corners;
        // the last two bytes of the record are skipped.
        std::memcpy(values, record, sizeof values);
        facets.append(values, values + 3);
      }
      stream_.consume(batch * kRecordSize);
      left -= static_cast<std::uint32_t>(batch);
    }
    // The binary solid's node has no name.
    scene.rootNode()->addChild(import::detail::makeMeshNode(facets.take(), {}, material_));
  }

  float number() {
    const std::string_view token = stream_.nextToken();
    const std::optional<float> value = import::detail::numberOfToken<float>(token);
    if (!value) {
      // Quoted tokens are cut to 40 characters, so a long run of junk cannot swell the message.
      fail(token.empty() ? "the file ends inside a facet"
                         : "\"" + std::string(token.substr(0, 40)) + "\" is not a number");
    }
    return *value;
  }

  void expect(std::string_view word) {
    const std::string_view token = stream_.nextToken();
    if (!import::detail::sameWordIgnoringCase(token, word)) {
      fail(token.empty() ? "the file ends where \"" + std::string(word) + "\" should follow"
                         : "\"" + std::string(word) + "\" is missing before \"" +
                               std::string(token.substr(0, 40)) + "\"");
    }
  }

  void readText(sg::Scene& scene) {
    // Each solid starts with "solid" and the rest of its line, which is trimmed of spaces and tabs
    // to become its name. readSolid returns the token after its endsolid line, which must be the
    // next "solid" or the end of the file.
    std::string_view token = stream_.nextToken();
    while (!token.empty()) {
      if (!import::detail::sameWordIgnoringCase(token, "solid")) {
        fail("\"solid\" is missing before \"" + std::string(token.substr(0, 40)) + "\"");
      }
      std::string name(stream_.nextLine().value_or(""));
      const std::size_t first = name.find_first_not_of(" \t");
      name = first == std::string::npos
                 ? ""
                 : name.substr(first, name.find_last_not_of(" \t") + 1 - first);
      token = readSolid(scene, name);
    }
  }

  // Reads the facets of one solid; returns the token after it (empty at the end of the file).
  std::string_view readSolid(sg::Scene& scene, const std::string& name) {
    StlFacetArrays facets;
    for (;;) {
      std::string_view token = stream_.nextToken();
      if (token.empty() || import::detail::sameWordIgnoringCase(token, "endsolid")) {
        if (!token.empty()) {
          stream_.nextLine();  // the solid's name again
          token = stream_.nextToken();
        }
        // A solid without facets adds no node. The triangle count is checked against the index
        // limit before the budget is charged.
        if (facets.facetCount() > 0) {
          const std::size_t triangles = facets.facetCount();
          if (triangles > kMaximumTriangles) {
            fail("a solid has more triangles than can be indexed");
          }
          orvanel::import::detail::chargeMeshNode(budget_, triangles);
          scene.rootNode()->addChild(import::detail::makeMeshNode(
              facets.take(), name.empty() ? std::nullopt : std::optional(name), material_));
        }
        return token;
      }
      if (!import::detail::sameWordIgnoringCase(token, "facet")) {
        fail("\"facet\" or \"endsolid\" is missing before \"" + std::string(token.substr(0, 40)) +
             "\"");
      }
      // Keywords match regardless of case. Each facet must follow the fixed order: facet normal,
      // outer loop, three vertices, endloop, endfacet.
      expect("normal");
      float facetNormal[3];
      for (float& component : facetNormal) {
        component = number();
      }
      expect("outer");
      expect("loop");
      float corners[9];
      for (int corner = 0; corner < 3; ++corner) {
        expect("vertex");
        for (int axis = 0; axis < 3; ++axis) {
          corners[3 * corner + axis] = number();
        }
      }
      expect("endloop");
      expect("endfacet");
      // The normal goes in as read; StlFacetArrays decides whether a stored normal is needed.
      facets.append(facetNormal, corners);
    }
  }

  orvanel::import::detail::ModelFileStream& stream_;
  std::string fileName_;
  memory::WorkBudget& budget_;
  // One material is shared by every node this reader makes.
  std::shared_ptr<sg::Material> material_ = defaultMaterial();
};

}  // namespace

orvanel::import::SceneFileLoad loadStlScene(const std::filesystem::path& file,
                                            const import::SceneFileLoadOptions& options) {
  const std::string fileName = file.filename().string();
  std::optional<import::detail::ModelFileStream> stream =
      import::detail::ModelFileStream::open(file);
  if (!stream) {
    // A file that cannot be opened as a stream gets its own message, separate from the read
    // failures.
    throw StlLoadError("The STL file " + fileName + " could not be opened as a regular file.");
  }
  orvanel::import::SceneFileLoad result;
  // The budget pointer is dereferenced directly, so options.budget must be set by the caller.
  result.scene = StlReader(*stream, fileName, *options.budget).read();
  return result;
}

}  // namespace orvanel::import::stl
