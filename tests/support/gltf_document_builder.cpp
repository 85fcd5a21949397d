/*
 * Assembles glTF 2.0 test documents in memory. Each add call appends an entry to one JSON manifest
 * and answers the new entry's index, so later calls can refer to it. Backed data is appended to a
 * single growing binary string, and addView is the one place bytes enter it, aligning each view to
 * 4 bytes. Accessors, images and meshes then point at views or accessors by index. The output
 * methods copy the manifest, fill in its single buffer entry and serialise it as GLB, as JSON with
 * a base64 data URI, or as JSON naming an external file.
 */
#include "support/gltf_document_builder.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

namespace orvanel::testing {
namespace {

// Standard base64 with padding: each full 3-byte group becomes four 6-bit indices. The uint8_t
// casts keep a negative char from sign-extending into the high bits.
std::string base64(const std::string& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const std::uint32_t n = static_cast<std::uint8_t>(bytes[i]) << 16 |
                            static_cast<std::uint8_t>(bytes[i + 1]) << 8 |
                            static_cast<std::uint8_t>(bytes[i + 2]);
    text += {kAlphabet[n >> 18], kAlphabet[(n >> 12) & 63], kAlphabet[(n >> 6) & 63],
             kAlphabet[n & 63]};
  }
  // One leftover byte yields two characters and "=="; e.g. "M" (0x4D) gives n = 0x4D0000, indices
  // 19 and 16, so "TQ==". Two leftover bytes yield three characters and one "=". Empty input gives
  // an empty string.
  if (i + 1 == bytes.size()) {
    const std::uint32_t n = static_cast<std::uint8_t>(bytes[i]) << 16;
    text += {kAlphabet[n >> 18], kAlphabet[(n >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    const std::uint32_t n =
        static_cast<std::uint8_t>(bytes[i]) << 16 | static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    text += {kAlphabet[n >> 18], kAlphabet[(n >> 12) & 63], kAlphabet[(n >> 6) & 63], '='};
  }
  return text;
}

// glTF component type codes: 5120 and 5121 take one byte, 5122 and 5123 two, and anything above
// (5125, 5126) four.
int componentBytes(int componentType) {
  return componentType <= 5121 ? 1 : componentType <= 5123 ? 2 : 4;
}

}  // namespace

// Least significant byte first; e.g. 0x01020304 appends 04 03 02 01.
void appendUint32(std::string& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
}

std::string glbContainer(const std::vector<GlbChunk>& chunks, std::uint32_t version,
                         std::optional<std::uint32_t> length, bool pad) {
  std::string body;
  for (const GlbChunk& chunk : chunks) {
    std::string data = chunk.data;
    // Padding is added before the length is written, so each chunk's length field counts its
    // padding.
    if (pad) {
      while (data.size() % 4 != 0) {
        data.push_back(chunk.type == kGlbJsonChunk ? ' ' : '\0');
      }
    }
    appendUint32(body, static_cast<std::uint32_t>(data.size()));
    appendUint32(body, chunk.type);
    body += data;
  }
  std::string bytes = "glTF";
  appendUint32(bytes, version);
  // The header is 12 bytes (magic, version, length), so the default total is 12 plus all chunk
  // headers and data. An explicit length is written as given, even when it disagrees.
  appendUint32(bytes, length.value_or(static_cast<std::uint32_t>(12 + body.size())));
  return bytes + body;
}

// Only the arrays every document uses start present. Images, textures, scenes and scene are
// created by the first call that writes them.
GltfDocumentBuilder::GltfDocumentBuilder()
    : manifest_({{"asset", {{"version", "2.0"}}},
                 {"buffers", nlohmann::json::array()},
                 {"bufferViews", nlohmann::json::array()},
                 {"accessors", nlohmann::json::array()},
                 {"meshes", nlohmann::json::array()},
                 {"nodes", nlohmann::json::array()}}) {}

// Zero bytes are inserted before each view so every byteOffset is a multiple of 4; e.g. after a
// 6-byte index view the next view starts at 8. Every view names buffer 0, the single buffer the
// output methods write.
int GltfDocumentBuilder::addView(const std::string& bytes) {
  while (binary_.size() % 4 != 0) {
    binary_.push_back('\0');
  }
  manifest_["bufferViews"].push_back(
      {{"buffer", 0}, {"byteOffset", binary_.size()}, {"byteLength", bytes.size()}});
  binary_ += bytes;
  return static_cast<int>(manifest_["bufferViews"].size()) - 1;
}

int GltfDocumentBuilder::addFloats(const std::vector<float>& values, const std::string& type) {
  // Any type other than the four listed counts as 16 components (MAT4).
  const int components = type == "SCALAR" ? 1
                         : type == "VEC2" ? 2
                         : type == "VEC3" ? 3
                         : type == "VEC4" ? 4
                                          : 16;
  std::string bytes(values.size() * sizeof(float), '\0');
  std::memcpy(bytes.data(), values.data(), bytes.size());
  nlohmann::json accessor = {{"bufferView", addView(bytes)},
                             {"componentType", 5126},
                             {"count", values.size() / components},
                             {"type", type}};
  // Only VEC3 accessors get min and max, taken per component by i % 3; e.g. {0,0,0, 1,0,0, 0,1,0}
  // gets min [0,0,0] and max [1,1,0].
  if (type == "VEC3") {
    std::vector<float> low(3, std::numeric_limits<float>::max());
    std::vector<float> high(3, std::numeric_limits<float>::lowest());
    for (std::size_t i = 0; i < values.size(); ++i) {
      low[i % 3] = std::min(low[i % 3], values[i]);
      high[i % 3] = std::max(high[i % 3], values[i]);
    }
    accessor["min"] = low;
    accessor["max"] = high;
  }
  manifest_["accessors"].push_back(accessor);
  return static_cast<int>(manifest_["accessors"].size()) - 1;
}

int GltfDocumentBuilder::addIntegers(const std::vector<std::int64_t>& values, int componentType,
                                     const std::string& type, bool normalized) {
  const int size = componentBytes(componentType);
  // Types other than SCALAR, VEC2 and VEC3 count as four components.
  const int components = type == "SCALAR" ? 1 : type == "VEC2" ? 2 : type == "VEC3" ? 3 : 4;
  std::string bytes;
  for (std::int64_t value : values) {
    // Each value keeps only its low `size` bytes, little-endian; e.g. with 5121, -1 stores 0xFF
    // and 300 stores 0x2C.
    for (int i = 0; i < size; ++i) {
      bytes.push_back(static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF));
    }
  }
  manifest_["accessors"].push_back({{"bufferView", addView(bytes)},
                                    {"componentType", componentType},
                                    {"count", values.size() / components},
                                    {"type", type},
                                    {"normalized", normalized}});
  return static_cast<int>(manifest_["accessors"].size()) - 1;
}

int GltfDocumentBuilder::addIndices(const std::vector<std::uint16_t>& indices) {
  std::vector<std::int64_t> values(indices.begin(), indices.end());
  const int accessor = addIntegers(values, 5123, "SCALAR");
  // addIntegers always writes "normalized"; the index accessor is meant to carry no such key, so
  // it is erased from the entry just added.
  manifest_["accessors"][static_cast<std::size_t>(accessor)].erase("normalized");
  return accessor;
}

// No bufferView is written, so the accessor's `count` elements are backed by no byte of the file.
// The count is not checked against anything.
int GltfDocumentBuilder::addUnbackedFloats(std::uint64_t count, const std::string& type) {
  manifest_["accessors"].push_back({{"componentType", 5126}, {"count", count}, {"type", type}});
  return static_cast<int>(manifest_["accessors"].size()) - 1;
}

int GltfDocumentBuilder::addEmbeddedImage(const std::vector<std::uint8_t>& bytes,
                                          const std::string& mimeType) {
  // nlohmann's push_back turns the absent (null) "images" and "textures" members into arrays on
  // first use. The texture's source is the image just added.
  manifest_["images"].push_back(
      {{"bufferView", addView(std::string(bytes.begin(), bytes.end()))}, {"mimeType", mimeType}});
  manifest_["textures"].push_back({{"source", manifest_["images"].size() - 1}});
  return static_cast<int>(manifest_["textures"].size()) - 1;
}

int GltfDocumentBuilder::addMesh(int positions, int indices, int mode, int material,
                                 const nlohmann::json& attributes) {
  nlohmann::json primitive = {{"attributes", {{"POSITION", positions}}}, {"mode", mode}};
  // Entries from `attributes` are written after POSITION, so a "POSITION" key there replaces
  // `positions`.
  for (const auto& [name, accessor] : attributes.items()) {
    primitive["attributes"][name] = accessor;
  }
  // A negative value leaves the key out, giving a non-indexed primitive or one without a material.
  if (indices >= 0) {
    primitive["indices"] = indices;
  }
  if (material >= 0) {
    primitive["material"] = material;
  }
  manifest_["meshes"].push_back({{"primitives", {primitive}}});
  return static_cast<int>(manifest_["meshes"].size()) - 1;
}

int GltfDocumentBuilder::addTriangleMesh() {
  // Three vertices, no indices and the default mode 4 (triangles).
  return addMesh(addFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3"));
}

int GltfDocumentBuilder::addNode(nlohmann::json node) {
  manifest_["nodes"].push_back(std::move(node));
  return static_cast<int>(manifest_["nodes"].size()) - 1;
}

void GltfDocumentBuilder::setScene(const std::vector<int>& roots) {
  // Replaces any earlier scene list with a single scene and makes it the default.
  manifest_["scenes"] = nlohmann::json::array({{{"nodes", roots}}});
  manifest_["scene"] = 0;
}

std::string GltfDocumentBuilder::glb() const {
  // Works on copies, so the builder stays unchanged and can be written again in another form.
  nlohmann::json manifest = manifest_;
  std::string binary = binary_;
  while (binary.size() % 4 != 0) {
    binary.push_back('\0');
  }
  // byteLength is the unpadded size; the padded copy only goes into the BIN chunk.
  manifest["buffers"] = nlohmann::json::array({{{"byteLength", binary_.size()}}});
  return glbContainer({{kGlbJsonChunk, manifest.dump()}, {kGlbBinaryChunk, binary}});
}

std::string GltfDocumentBuilder::gltfWithDataUri() const {
  nlohmann::json manifest = manifest_;
  manifest["buffers"] =
      nlohmann::json::array({{{"byteLength", binary_.size()},
                              {"uri", "data:application/octet-stream;base64," + base64(binary_)}}});
  return manifest.dump();
}

std::string GltfDocumentBuilder::gltfWithBufferUri(const std::string& uri) const {
  nlohmann::json manifest = manifest_;
  // The reference only resolves once the caller writes binary() to `uri`.
  manifest["buffers"] = nlohmann::json::array({{{"byteLength", binary_.size()}, {"uri", uri}}});
  return manifest.dump();
}

GltfDocumentBuilder unbackedGeometryBomb() {
  GltfDocumentBuilder bomb;
  bomb.addFloats({0, 0, 0}, "VEC3");  // the buffer the file must have
  std::vector<int> roots;
  // Each node gets its own mesh and accessor of 89478485 VEC3 elements at 12 bytes each,
  // 1,073,741,820 bytes per accessor.
  for (int i = 0; i < 6; ++i) {
    roots.push_back(
        bomb.addNode({{"mesh", bomb.addMesh(bomb.addUnbackedFloats(89478485, "VEC3"))}}));
  }
  bomb.setScene(roots);
  return bomb;
}

}  // namespace orvanel::testing
