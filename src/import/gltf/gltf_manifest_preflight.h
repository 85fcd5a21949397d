#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/error/error.h"
#include "types/model_format.h"

namespace orvanel::import::gltf::detail {

/// Why a glTF or GLB manifest could not be inspected.
class GltfManifestPreflightError : public Error {
 public:
  enum class Kind { invalidJSON, invalidGLB, missingGLBJSON };
  explicit GltfManifestPreflightError(Kind kind);
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

/// Reads a glTF or GLB model's JSON manifest before the model is loaded, to learn which
/// extensions it uses and requires.
class GltfManifestPreflight {
 public:
  /// The largest model file read: the most a GLB's 32-bit length field can describe.
  static constexpr std::size_t kMaximumModelByteCount = 0xFFFF'FFFFu;

  struct Inspection {
    std::set<std::string> extensionsUsed;
    std::set<std::string> extensionsRequired;
  };

  /// Inspects a model file's bytes. Throws json::JsonError or GltfManifestPreflightError.
  static Inspection inspect(std::span<const std::uint8_t> bytes, ModelFormat format);
  /// The parsed manifest object of a model file's bytes (glb: its JSON chunk; gltf: the whole
  /// file). Throws json::JsonError or GltfManifestPreflightError.
  static nlohmann::json manifest(std::span<const std::uint8_t> bytes, ModelFormat format);
  /// The bytes of the first JSON chunk of a GLB container. Throws invalidGLB or missingGLBJSON.
  static std::span<const std::uint8_t> jsonManifest(std::span<const std::uint8_t> glb);
  /// The little-endian unsigned 32-bit value at `offset`, or nothing when fewer than four bytes
  /// remain there (or the offset is negative).
  static std::optional<std::uint32_t> uint32(std::span<const std::uint8_t> bytes,
                                             std::int64_t offset);
  /// The texts listed under `name` of the manifest object: empty when the key is absent; throws
  /// invalidJSON when the value is not a list of texts.
  static std::set<std::string> stringSet(const std::string& name, const nlohmann::json& manifest);
};

}  // namespace orvanel::import::gltf::detail
