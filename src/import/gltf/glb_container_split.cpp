#include "import/gltf/glb_container_split.h"

#include <algorithm>

namespace orvanel::import::gltf::detail {
namespace {

constexpr std::uint32_t kGlbMagic = 0x46546C67;       // "glTF"
constexpr std::uint32_t kJsonChunkType = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t kBinChunkType = 0x004E4942;   // "BIN\0"

std::uint32_t uint32At(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(bytes[offset]) |
         static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

void appendUint32(std::string& text, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    text.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

// An unsigned member of `object`, or nothing when it is missing or not an unsigned integer.
std::optional<std::uint64_t> unsignedMember(const nlohmann::json& object, const char* key) {
  const auto member = object.find(key);
  if (member == object.end() || !member->is_number_unsigned()) {
    return std::nullopt;
  }
  return member->get<std::uint64_t>();
}

using BufferBytes = std::vector<std::optional<std::span<const std::uint8_t>>>;

// The binary chunk of the container, when the container passes the checks the reader makes, so
// that it would take the file as it is.
std::optional<std::span<const std::uint8_t>> binaryChunk(std::span<const std::uint8_t> glb) {
  if (glb.size() < 20 || uint32At(glb, 0) != kGlbMagic || uint32At(glb, 4) != 2 ||
      uint32At(glb, 8) != glb.size()) {
    return std::nullopt;
  }
  const std::uint64_t jsonLength = uint32At(glb, 12);
  const std::uint64_t binHeader = 20 + jsonLength;
  if (jsonLength < 1 || jsonLength % 4 != 0 || uint32At(glb, 16) != kJsonChunkType ||
      binHeader + 12 > glb.size()) {
    return std::nullopt;
  }
  const std::uint64_t binLength = uint32At(glb, binHeader);
  if (binLength < 4 || binLength % 4 != 0 || binHeader + 8 + binLength > glb.size() ||
      uint32At(glb, binHeader + 4) != kBinChunkType) {
    return std::nullopt;
  }
  return glb.subspan(binHeader + 8, binLength);
}

// By buffer index: the bytes of each buffer stored in the binary chunk `bin`, nothing for one
// with a URI; or nothing at all when a buffer is unusually declared or none is stored in `bin`.
std::optional<BufferBytes> binaryChunkBuffers(const nlohmann::json& manifest,
                                              std::span<const std::uint8_t> bin) {
  const auto buffers = manifest.find("buffers");
  if (buffers == manifest.end() || !buffers->is_array()) {
    return std::nullopt;
  }
  BufferBytes bytes;
  for (const nlohmann::json& buffer : *buffers) {
    if (!buffer.is_object()) {
      return std::nullopt;
    }
    const auto uri = buffer.find("uri");
    if (uri != buffer.end()) {
      if (!uri->is_string() || uri->get_ref<const std::string&>().empty()) {
        return std::nullopt;
      }
      bytes.emplace_back();
      continue;
    }
    const std::optional<std::uint64_t> length = unsignedMember(buffer, "byteLength");
    if (!length || *length < 1 || *length > bin.size()) {
      return std::nullopt;
    }
    bytes.emplace_back(bin.first(*length));
  }
  if (std::none_of(bytes.begin(), bytes.end(), [](const auto& each) { return each.has_value(); })) {
    return std::nullopt;
  }
  return bytes;
}

// By buffer index: the bytes of each buffer that the images stored in it need (at least 1), or
// nothing when an image's buffer view is unusually declared or lies past its buffer.
std::optional<std::vector<std::uint64_t>> imageBytesNeeded(const nlohmann::json& manifest,
                                                           const BufferBytes& buffers) {
  std::vector<std::uint64_t> needed(buffers.size(), 1);
  const auto images = manifest.find("images");
  const auto views = manifest.find("bufferViews");
  if (images == manifest.end() || !images->is_array()) {
    return needed;
  }
  for (const nlohmann::json& image : *images) {
    if (!image.is_object() || !image.contains("bufferView")) {
      continue;
    }
    const std::optional<std::uint64_t> viewIndex = unsignedMember(image, "bufferView");
    if (!viewIndex || views == manifest.end() || !views->is_array() ||
        *viewIndex >= views->size() || !(*views)[*viewIndex].is_object()) {
      return std::nullopt;
    }
    const nlohmann::json& view = (*views)[*viewIndex];
    const std::optional<std::uint64_t> bufferIndex = unsignedMember(view, "buffer");
    const std::optional<std::uint64_t> length = unsignedMember(view, "byteLength");
    const std::optional<std::uint64_t> offset =
        view.contains("byteOffset") ? unsignedMember(view, "byteOffset") : 0;
    if (!bufferIndex || !length || !offset || *bufferIndex >= buffers.size() ||
        *offset > UINT32_MAX || *length > UINT32_MAX) {
      return std::nullopt;
    }
    if (buffers[*bufferIndex]) {
      needed[*bufferIndex] = std::max(needed[*bufferIndex], *offset + *length);
      if (needed[*bufferIndex] > buffers[*bufferIndex]->size()) {
        return std::nullopt;
      }
    }
  }
  return needed;
}

// A container of the manifest with the buffers stored in `bin` shortened to the bytes `needed`,
// and a binary chunk of those bytes; nothing when it cannot be written.
std::optional<std::string> shortenedContainer(const nlohmann::json& manifest,
                                              const BufferBytes& buffers,
                                              const std::vector<std::uint64_t>& needed,
                                              std::span<const std::uint8_t> bin) {
  nlohmann::json shortened = manifest;
  std::uint64_t kept = 0;
  for (std::size_t index = 0; index < buffers.size(); ++index) {
    if (buffers[index]) {
      shortened["buffers"][index]["byteLength"] = needed[index];
      kept = std::max(kept, needed[index]);
    }
  }
  std::string json;
  try {
    json = shortened.dump();
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
  json.resize((json.size() + 3) / 4 * 4, ' ');
  const std::uint64_t keptChunk = (kept + 3) / 4 * 4;
  const std::uint64_t total = 12 + 8 + json.size() + 8 + keptChunk;
  if (total > UINT32_MAX) {
    return std::nullopt;
  }
  std::string container;
  container.reserve(total);
  appendUint32(container, kGlbMagic);
  appendUint32(container, 2);
  appendUint32(container, static_cast<std::uint32_t>(total));
  appendUint32(container, static_cast<std::uint32_t>(json.size()));
  appendUint32(container, kJsonChunkType);
  container += json;
  appendUint32(container, static_cast<std::uint32_t>(keptChunk));
  appendUint32(container, kBinChunkType);
  container.append(reinterpret_cast<const char*>(bin.data()), keptChunk);
  return container;
}

}  // namespace

std::optional<GlbReaderInput> glbReaderInput(std::span<const std::uint8_t> glb,
                                             const nlohmann::json& manifest) {
  const std::optional<std::span<const std::uint8_t>> bin = binaryChunk(glb);
  if (!bin) {
    return std::nullopt;
  }
  std::optional<BufferBytes> buffers = binaryChunkBuffers(manifest, *bin);
  if (!buffers) {
    return std::nullopt;
  }
  const std::optional<std::vector<std::uint64_t>> needed = imageBytesNeeded(manifest, *buffers);
  if (!needed) {
    return std::nullopt;
  }
  std::optional<std::string> container = shortenedContainer(manifest, *buffers, *needed, *bin);
  if (!container) {
    return std::nullopt;
  }
  return GlbReaderInput{std::move(*container), std::move(*buffers)};
}

}  // namespace orvanel::import::gltf::detail
