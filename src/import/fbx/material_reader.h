#pragma once

#include "import/fbx/object_graph.h"
#include "import/fbx/scene_material.h"
#include "import/fbx/scene_texture.h"

namespace orvanel::import::fbx::detail {

/// Reads the values of a material's classic and physically based inputs. Textures are attached
/// afterwards with `attachMaterialTexture`. `blenderPbr` reads Blender-written materials as
/// physically based.
Material readMaterial(const Object& object, bool blenderPbr);

/// Binds a texture connected to the material property `propertyName` to the matching map(s).
void attachMaterialTexture(Material& material, const std::string& propertyName, std::size_t texture,
                           bool blenderPbr);

Texture readTexture(const Object& object);
Video readVideo(const Object& object);

/// Decodes base64 text, skipping characters outside the alphabet.
std::vector<std::uint8_t> decodeBase64(std::string_view text);

}  // namespace orvanel::import::fbx::detail
