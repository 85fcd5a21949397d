#include "import/gltf/glb_container_split.h"

#include <algorithm>

namespace orvanel::detail {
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

}  // namespace

std::optional<GlbReaderInput> glbReaderInput(std::span<const std::uint8_t> glb,
                                             const nlohmann::json& manifest) {
  // The container: the checks the reader makes, so that it would take the file as it is.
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
  const std::span<const std::uint8_t> bin = glb.subspan(binHeader + 8, binLength);

  // The buffers stored in the binary chunk, and the bytes their images need.
  const auto buffers = manifest.find("buffers");
  if (buffers == manifest.end() || !buffers->is_array()) {
    return std::nullopt;
  }
  GlbReaderInput input;
  std::vector<std::uint64_t> needed(buffers->size(), 1);
  for (const nlohmann::json& buffer : *buffers) {
    if (!buffer.is_object()) {
      return std::nullopt;
    }
    const auto uri = buffer.find("uri");
    if (uri != buffer.end()) {
      if (!uri->is_string() || uri->get_ref<const std::string&>().empty()) {
        return std::nullopt;
      }
      input.buffers.emplace_back();
      continue;
    }
    const std::optional<std::uint64_t> length = unsignedMember(buffer, "byteLength");
    if (!length || *length < 1 || *length > binLength) {
      return std::nullopt;
    }
    input.buffers.emplace_back(bin.first(*length));
  }
  if (std::none_of(input.buffers.begin(), input.buffers.end(),
                   [](const auto& bytes) { return bytes.has_value(); })) {
    return std::nullopt;
  }
  const auto images = manifest.find("images");
  const auto views = manifest.find("bufferViews");
  if (images != manifest.end() && images->is_array()) {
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
      if (!bufferIndex || !length || !offset || *bufferIndex >= input.buffers.size() ||
          *offset > UINT32_MAX || *length > UINT32_MAX) {
        return std::nullopt;
      }
      if (input.buffers[*bufferIndex]) {
        needed[*bufferIndex] = std::max(needed[*bufferIndex], *offset + *length);
        if (needed[*bufferIndex] > input.buffers[*bufferIndex]->size()) {
          return std::nullopt;
        }
      }
    }
  }

  // The manifest with the shortened buffers, and a binary chunk of the bytes they keep.
  nlohmann::json shortened = manifest;
  std::uint64_t kept = 0;
  for (std::size_t index = 0; index < input.buffers.size(); ++index) {
    if (input.buffers[index]) {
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
  input.container.reserve(total);
  appendUint32(input.container, kGlbMagic);
  appendUint32(input.container, 2);
  appendUint32(input.container, static_cast<std::uint32_t>(total));
  appendUint32(input.container, static_cast<std::uint32_t>(json.size()));
  appendUint32(input.container, kJsonChunkType);
  input.container += json;
  appendUint32(input.container, static_cast<std::uint32_t>(keptChunk));
  appendUint32(input.container, kBinChunkType);
  input.container.append(reinterpret_cast<const char*>(bin.data()), keptChunk);
  return input;
}

}  // namespace orvanel::detail
