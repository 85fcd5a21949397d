#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvanel::import::gltf::detail {

/// A GLB container as the glTF reader is given it when the model's binary chunk stays where it
/// was read: the same manifest, except that each buffer stored in the binary chunk declares only
/// the bytes its images need (at least one), and a binary chunk of just those bytes. The reader
/// then copies no geometry; the accessors read the chunk in place through `buffers`.
struct GlbReaderInput {
  /// The container the reader parses.
  std::string container;
  /// By buffer index: the bytes of a buffer stored in the binary chunk (the chunk's first
  /// byteLength bytes, as the reader would copy them), nothing for a buffer with a URI.
  std::vector<std::optional<std::span<const std::uint8_t>>> buffers;
};

/// The reader's input for the GLB container `glb` (exactly the container's length) with the
/// parsed manifest of its JSON chunk, or nothing when the container is not one the reader would
/// take exactly as it stands (a first chunk that is not JSON or not padded, no binary chunk
/// second, a buffer stored in it that is empty, larger than the chunk or unusually declared, no
/// such buffer at all): then the reader is given the file itself and decides as ever.
std::optional<GlbReaderInput> glbReaderInput(std::span<const std::uint8_t> glb,
                                             const nlohmann::json& manifest);

}  // namespace orvanel::import::gltf::detail
