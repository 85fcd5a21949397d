#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvanel::import::fbx {

enum class WrapMode { repeat, clamp };
enum class TextureType { file, layered, procedural, shader };

/// A video (image clip) with its file names and embedded bytes.
struct Video {
  std::uint32_t elementId = 0;
  std::string name;
  std::string filename;
  std::string absoluteFilename;
  std::string relativeFilename;
  std::vector<std::uint8_t> content;
  /// For a video without bytes of its own: another video of the same file name that has them
  /// (exporters write one clip's bytes once and repeat the clip without them).
  std::optional<std::size_t> contentSource;
};

/// A texture: file names as written in the file (never resolved against the file system here),
/// embedded bytes, wrap modes, UV set and UV transform.
struct Texture {
  std::uint32_t elementId = 0;
  std::string name;
  TextureType type = TextureType::file;
  std::string filename;
  std::string absoluteFilename;
  std::string relativeFilename;
  std::vector<std::uint8_t> content;
  std::optional<std::size_t> video;
  std::vector<std::size_t> fileTextures;  // for a file texture: itself
  WrapMode wrapU = WrapMode::repeat;
  WrapMode wrapV = WrapMode::repeat;
  std::string uvSet;
  bool hasUvTransform = false;
  glm::dmat4 uvToTexture{1.0};
};

}  // namespace orvanel::import::fbx
