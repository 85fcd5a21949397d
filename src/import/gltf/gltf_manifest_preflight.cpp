/*
 * Pulls the JSON manifest out of a glTF or GLB file and reports the extensions it declares used
 * and required. For GLB, jsonManifest checks the header and walks the whole chunk table, taking
 * the first JSON chunk; uint32 reads little-endian words and returns nothing when they fall out of
 * range. manifest parses that text, or a glTF file's whole bytes, and requires an object. Every
 * structural fault throws GltfManifestPreflightError.
 */
#include "import/gltf/gltf_manifest_preflight.h"

#include <string_view>

#include "platform/json/json_parser.h"

namespace orvanel::import::gltf::detail {
namespace {

constexpr std::uint32_t kGlbMagic = 0x46546C67;       // "glTF"
constexpr std::uint32_t kJsonChunkType = 0x4E4F534A;  // "JSON"

std::string descriptionOf(GltfManifestPreflightError::Kind kind) {
  switch (kind) {
    case GltfManifestPreflightError::Kind::invalidJSON:
      return "The glTF manifest is not a valid JSON object.";
    case GltfManifestPreflightError::Kind::invalidGLB:
      return "The GLB container header or chunk table is invalid.";
    case GltfManifestPreflightError::Kind::missingGLBJSON:
      return "The GLB container has no JSON manifest chunk.";
  }
  // Reached only for a value outside the enumerators, giving an empty description.
  return {};
}

}  // namespace

GltfManifestPreflightError::GltfManifestPreflightError(Kind kind)
    : Error(descriptionOf(kind)), kind_(kind) {}

std::optional<std::uint32_t> GltfManifestPreflight::uint32(std::span<const std::uint8_t> bytes,
                                                           std::int64_t offset) {
  // With 10 bytes, offset 7 would need bytes 7 to 10; 7 + 4 = 11 > 10, so nothing is returned.
  if (offset < 0 || static_cast<std::uint64_t>(offset) + 4 > bytes.size()) {
    return std::nullopt;
  }
  const auto at = static_cast<std::size_t>(offset);
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::span<const std::uint8_t> GltfManifestPreflight::jsonManifest(
    std::span<const std::uint8_t> glb) {
  using Kind = GltfManifestPreflightError::Kind;
  const auto size = static_cast<std::int64_t>(glb.size());
  // Twenty bytes hold the 12-byte header plus one 8-byte chunk header, so the reads at 0, 4 and 8
  // all succeed and the dereference below always has a value.
  if (size < 20 || uint32(glb, 0) != kGlbMagic || uint32(glb, 4) != 2u) {
    throw GltfManifestPreflightError(Kind::invalidGLB);
  }
  const std::int64_t length = *uint32(glb, 8);
  // Bytes after the declared length are ignored; the chunk walk stays within it.
  if (length < 20 || length > size) {
    throw GltfManifestPreflightError(Kind::invalidGLB);
  }
  // Every chunk header and length must lie inside the container, not only those up to the
  // manifest: the reader takes the chunks after it as they are written.
  std::optional<std::span<const std::uint8_t>> manifest;
  std::int64_t offset = 12;
  while (offset != length) {
    // A chunk header needs 8 bytes before the end: with length 100, offset 96 throws.
    if (offset > length - 8) {
      throw GltfManifestPreflightError(Kind::invalidGLB);
    }
    const std::uint32_t chunkLength = *uint32(glb, offset);
    const std::uint32_t chunkType = *uint32(glb, offset + 4);
    // Sums are 64-bit, so a chunk length near 2^32 cannot wrap. With length 100, a 40-byte chunk
    // at 12 moves offset to 60; a 32-byte chunk there ends exactly at 100 and stops the loop,
    // while 33 bytes would reach 101 and throw.
    if (offset + 8 + static_cast<std::int64_t>(chunkLength) > length) {
      throw GltfManifestPreflightError(Kind::invalidGLB);
    }
    // Only the first JSON chunk is kept; later ones are still bounds-checked but otherwise
    // ignored.
    if (!manifest && chunkType == kJsonChunkType) {
      manifest = glb.subspan(static_cast<std::size_t>(offset + 8), chunkLength);
    }
    offset += 8 + static_cast<std::int64_t>(chunkLength);
  }
  if (!manifest) {
    throw GltfManifestPreflightError(Kind::missingGLBJSON);
  }
  return *manifest;
}

std::set<std::string> GltfManifestPreflight::stringSet(const std::string& name,
                                                       const nlohmann::json& manifest) {
  std::set<std::string> texts;
  const auto member = manifest.find(name);
  // An absent member gives an empty set; duplicate strings collapse into one entry.
  if (member == manifest.end()) {
    return texts;
  }
  if (!member->is_array()) {
    throw GltfManifestPreflightError(GltfManifestPreflightError::Kind::invalidJSON);
  }
  for (const nlohmann::json& element : *member) {
    if (!element.is_string()) {
      throw GltfManifestPreflightError(GltfManifestPreflightError::Kind::invalidJSON);
    }
    texts.insert(element.get<std::string>());
  }
  return texts;
}

nlohmann::json GltfManifestPreflight::manifest(std::span<const std::uint8_t> bytes,
                                               ModelFormat format) {
  std::span<const std::uint8_t> text;
  if (format == ModelFormat::glb) {
    text = jsonManifest(bytes);
  } else if (format == ModelFormat::gltf) {
    text = bytes;
  } else {
    throw GltfManifestPreflightError(GltfManifestPreflightError::Kind::invalidJSON);
  }
  nlohmann::json parsed =
      json::parseJson(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()),
                      kMaximumModelByteCount);
  // Arrays, strings and other top-level values are rejected, so stringSet can look members up by
  // name.
  if (!parsed.is_object()) {
    throw GltfManifestPreflightError(GltfManifestPreflightError::Kind::invalidJSON);
  }
  return parsed;
}

GltfManifestPreflight::Inspection GltfManifestPreflight::inspect(
    std::span<const std::uint8_t> bytes, ModelFormat format) {
  const nlohmann::json parsed = manifest(bytes, format);
  return {stringSet("extensionsUsed", parsed), stringSet("extensionsRequired", parsed)};
}

}  // namespace orvanel::import::gltf::detail
