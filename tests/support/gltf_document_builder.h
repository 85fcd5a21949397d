#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvanel::testing {

/// Little-endian bytes of a GLB container: the 12-byte header (magic "glTF", `version`, and
/// `length`, which defaults to the real total) followed by the chunks as given (type, data);
/// chunk data is padded to 4 bytes with spaces (JSON) or zeros (others) when `pad` is set.
struct GlbChunk {
  std::uint32_t type;
  std::string data;
};
inline constexpr std::uint32_t kGlbJsonChunk = 0x4E4F534A;
inline constexpr std::uint32_t kGlbBinaryChunk = 0x004E4942;
std::string glbContainer(const std::vector<GlbChunk>& chunks, std::uint32_t version = 2,
                         std::optional<std::uint32_t> length = std::nullopt, bool pad = true);

/// Appends `value` as four little-endian bytes.
void appendUint32(std::string& bytes, std::uint32_t value);

/// Builds small glTF 2.0 documents in code: accessors over one binary buffer, meshes, nodes and
/// a scene, written as a GLB, as a glTF with the buffer in a data URI, or as a glTF whose buffer
/// is an external file.
class GltfDocumentBuilder {
 public:
  GltfDocumentBuilder();

  /// An accessor of 32-bit floats with `type` ("SCALAR", "VEC2", "VEC3", "VEC4", "MAT4");
  /// positions get their min and max. Answers the accessor index.
  int addFloats(const std::vector<float>& values, const std::string& type);
  /// An accessor of raw integer components (`componentType` 5120...5125) with `type`, optionally
  /// normalised.
  int addIntegers(const std::vector<std::int64_t>& values, int componentType,
                  const std::string& type, bool normalized = false);
  /// An index accessor of unsigned 16-bit values.
  int addIndices(const std::vector<std::uint16_t>& indices);
  /// An accessor of `count` float elements of `type` without a buffer view (zeros that no byte
  /// of the file backs).
  int addUnbackedFloats(std::uint64_t count, const std::string& type);
  /// An image whose bytes are stored in the buffer, and a texture showing it; answers the
  /// texture index.
  int addEmbeddedImage(const std::vector<std::uint8_t>& bytes, const std::string& mimeType);

  /// A mesh of one primitive with POSITION `positions`, optional indices, mode and material;
  /// `attributes` adds further attributes. Answers the mesh index.
  int addMesh(int positions, int indices = -1, int mode = 4, int material = -1,
              const nlohmann::json& attributes = nlohmann::json::object());
  /// A triangle in the z = 0 plane as a one-primitive mesh.
  int addTriangleMesh();
  /// A node; answers its index.
  int addNode(nlohmann::json node);
  /// The default scene's root nodes.
  void setScene(const std::vector<int>& roots);

  nlohmann::json& manifest() { return manifest_; }
  const std::string& binary() const { return binary_; }

  /// The document as a GLB with the buffer in its BIN chunk.
  std::string glb() const;
  /// The document as glTF JSON with the buffer as a base64 data URI.
  std::string gltfWithDataUri() const;
  /// The document as glTF JSON whose buffer is the file `uri` (write `binary()` there).
  std::string gltfWithBufferUri(const std::string& uri) const;

 private:
  int addView(const std::string& bytes);
  nlohmann::json manifest_;
  std::string binary_;
};

/// A geometry bomb: six nodes whose meshes read accessors of 1 GiB of zeros each, without buffer
/// views (the file is a few hundred bytes).
GltfDocumentBuilder unbackedGeometryBomb();

}  // namespace orvanel::testing
