/*
 * Turns the material, texture and video objects of the parsed object graph into Material, Texture
 * and Video values. readMaterial reads the classic inputs by property name. It fills the
 * physically based inputs from the 3ds Max prefixed properties when any own property carries such
 * a prefix, or from classic ones when blenderPbr is set. attachMaterialTexture is called
 * afterwards for each connected texture and fills a map's texture slot only while that slot is
 * empty. readTexture and readVideo read file names and embedded content, decoding base64 when the
 * content is stored as text.
 */
#include "import/fbx/material_reader.h"

#include "import/fbx/node_transforms.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvanel::import::fbx::detail {

namespace {

// Prefixes of the 3ds Max physical and PBR material property sets.
constexpr std::array<std::string_view, 2> kMaxPrefixes = {"3dsMax|main|", "3dsMax|Parameters|"};

// The value the material states, else its class's property template: both count as given.
MaterialMap mapFromProperty(const PropertySet& properties, std::string_view name) {
  MaterialMap map;
  const Property* property = properties.find(name);
  if (!property || property->values.empty()) {
    return map;
  }
  // Up to four leading numeric values become the channels. Reading stops at the first value that
  // is not a number, and a property with no leading number gives a map without a value.
  std::size_t count = 0;
  for (const RecordValue& value : property->values) {
    if (!value.isNumber() || count == 4) {
      break;
    }
    map.value[static_cast<int>(count++)] = value.asReal();
  }
  if (count == 0) {
    return map;
  }
  // Example: a single 0.5 gives (0.5, 0.5, 0.5, 1); three values keep their colour and get alpha
  // 1; two or four values get no fill.
  if (count == 1) {
    // A scalar input: keep the number in every channel, alpha 1.
    map.value = glm::dvec4(map.value.x, map.value.x, map.value.x, 1.0);
  } else if (count == 3) {
    map.value.w = 1.0;
  }
  map.hasValue = true;
  return map;
}

MaterialMap maxMap(const PropertySet& properties, std::string_view key) {
  // The "main" set is asked before "Parameters"; the first prefixed property with a leading number
  // wins.
  for (std::string_view prefix : kMaxPrefixes) {
    MaterialMap map = mapFromProperty(properties, std::string(prefix) + std::string(key));
    if (map.hasValue) {
      return map;
    }
  }
  return {};
}

bool isMaxPbr(const PropertySet& properties) {
  for (const auto& [name, property] : properties.own()) {
    for (std::string_view prefix : kMaxPrefixes) {
      // rfind at position 0 is a starts-with test, so only names that begin with a prefix count;
      // one such own property is enough to read the material as 3ds Max PBR.
      if (name.rfind(prefix, 0) == 0) {
        return true;
      }
    }
  }
  return false;
}

std::string textOf(const Record& record, std::string_view child) {
  const Record* found = record.child(child);
  // Only a text first value counts; a missing child or a numeric first value gives an empty
  // string.
  if (!found || found->values.empty() || !found->values[0].isText()) {
    return {};
  }
  return found->values[0].text;
}

std::vector<std::uint8_t> contentOf(const Record& record) {
  const Record* content = record.child("Content");
  if (!content) {
    return {};
  }
  std::vector<std::uint8_t> bytes;
  bool anyRaw = false;
  std::string base64;
  for (const RecordValue& value : content->values) {
    if (value.kind == RecordValue::Kind::raw) {
      bytes.insert(bytes.end(), value.text.begin(), value.text.end());
      anyRaw = true;
    } else if (value.kind == RecordValue::Kind::string) {
      base64 += value.text;  // ASCII files split long content into several strings
    }
  }
  // Raw bytes take precedence: string values are decoded only when no raw value was present, and a
  // Content record with neither gives no bytes.
  if (!anyRaw && !base64.empty()) {
    return decodeBase64(base64);
  }
  return bytes;
}

}  // namespace

std::vector<std::uint8_t> decodeBase64(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  // Every four characters carry three bytes, hence the reserve.
  bytes.reserve(text.size() / 4 * 3);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    int value = -1;
    if (c >= 'A' && c <= 'Z') {
      value = c - 'A';
    } else if (c >= 'a' && c <= 'z') {
      value = c - 'a' + 26;
    } else if (c >= '0' && c <= '9') {
      value = c - '0' + 52;
    } else if (c == '+') {
      value = 62;
    } else if (c == '/') {
      value = 63;
    } else if (c == '=') {
      // Padding ends a piece; ASCII files split long content into pieces encoded one by one.
      buffer = 0;
      bits = 0;
      continue;
    }
    // Characters outside the alphabet, such as line breaks, are skipped without touching the held
    // bits.
    if (value < 0) {
      continue;
    }
    // Each character adds six bits, and a byte is taken from the top of the held bits as soon as
    // eight are held. Two characters give 12 bits, which yield one byte with 4 bits left over;
    // four characters give three bytes with none left. Older bits stay in buffer but are masked
    // off by 0xff.
    buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xff));
    }
  }
  return bytes;
}

Material readMaterial(const Object& object, bool blenderPbr) {
  Material material;
  material.elementId = object.elementId;
  material.name = object.name;
  const PropertySet& p = object.properties;
  material.fbx.diffuseColor = mapFromProperty(p, "DiffuseColor");
  // The classic diffuse colour falls back to the property "Diffuse" when "DiffuseColor" has no
  // leading number.
  if (!material.fbx.diffuseColor.hasValue) {
    material.fbx.diffuseColor = mapFromProperty(p, "Diffuse");
  }
  material.fbx.diffuseFactor = mapFromProperty(p, "DiffuseFactor");
  material.fbx.specularColor = mapFromProperty(p, "SpecularColor");
  material.fbx.emissionColor = mapFromProperty(p, "EmissiveColor");
  material.fbx.emissionFactor = mapFromProperty(p, "EmissiveFactor");
  material.fbx.transparencyFactor = mapFromProperty(p, "TransparencyFactor");
  material.fbx.transparencyColor = mapFromProperty(p, "TransparentColor");
  material.fbx.normalMap = mapFromProperty(p, "NormalMap");
  material.fbx.bump = mapFromProperty(p, "Bump");

  if (isMaxPbr(p)) {
    // Base colour and emission colour are each looked up under two spellings, and the first one
    // with a value is kept.
    material.pbr.baseColor = maxMap(p, "basecolor");
    if (!material.pbr.baseColor.hasValue) {
      material.pbr.baseColor = maxMap(p, "base_color");
    }
    material.pbr.roughness = maxMap(p, "roughness");
    material.pbr.metalness = maxMap(p, "metalness");
    material.pbr.emissionColor = maxMap(p, "emit_color");
    if (!material.pbr.emissionColor.hasValue) {
      material.pbr.emissionColor = maxMap(p, "emission_color");
    }
    material.pbr.emissionFactor = maxMap(p, "emission");
    material.pbr.opacity = maxMap(p, "opacity");
    material.pbr.specularColor = maxMap(p, "refl_color");
    // Glossiness stands in for roughness only when no roughness was read: a glossiness of 0.3
    // gives roughness (0.7, 0.7, 0.7, 1).
    if (const MaterialMap glossiness = maxMap(p, "glossiness");
        glossiness.hasValue && !material.pbr.roughness.hasValue) {
      material.pbr.roughness = glossiness;
      material.pbr.roughness.value = glm::dvec4(glm::dvec3(1.0 - glossiness.value.x), 1.0);
    }
  } else if (blenderPbr) {
    material.pbr.baseColor = material.fbx.diffuseColor;
    material.pbr.metalness = mapFromProperty(p, "ReflectionFactor");
    const MaterialMap shininess = mapFromProperty(p, "ShininessExponent");
    if (shininess.hasValue) {
      // Shininess becomes roughness 1 - sqrt(s)/10, clamped to [0, 1]: 25 gives 0.5, 100 and above
      // give 0, and a negative exponent is treated as 0 and gives 1.
      const double roughness =
          std::clamp(1.0 - std::sqrt(std::max(shininess.value.x, 0.0)) / 10.0, 0.0, 1.0);
      material.pbr.roughness.value = glm::dvec4(glm::dvec3(roughness), 1.0);
      material.pbr.roughness.hasValue = true;
    }
  }
  // Max materials keep the opacity read through maxMap; every other material, Blender-read or not,
  // takes its opacity from "Opacity" here.
  if (!isMaxPbr(p)) {
    // Exporters write the classic TransparencyFactor and TransparentColor as a pair whose
    // product is the transparency (3ds Max and Maya write factor 1 with a black colour for an
    // opaque material), and state the resulting opacity in "Opacity". That stated opacity is
    // taken first, so an opaque material is not turned invisible by its factor alone.
    material.pbr.opacity = mapFromProperty(p, "Opacity");
  }
  return material;
}

void attachMaterialTexture(Material& material, const std::string& propertyName, std::size_t texture,
                           bool blenderPbr) {
  // Every connection is recorded by property name, whether or not it matches a map below.
  material.textures.push_back({propertyName, texture});
  auto bind = [&](MaterialMap& map) {
    // The first texture bound to a map keeps it; later connections to the same map are only
    // listed.
    if (!map.texture) {
      map.texture = texture;
    }
  };
  const std::string& n = propertyName;
  // With blenderPbr, the classic diffuse, normal, reflection and shininess textures also feed the
  // physically based base colour, normal, metalness and roughness maps.
  if (n == "DiffuseColor" || n == "Diffuse") {
    bind(material.fbx.diffuseColor);
    if (blenderPbr) {
      bind(material.pbr.baseColor);
    }
  } else if (n == "DiffuseFactor") {
    bind(material.fbx.diffuseFactor);
  } else if (n == "SpecularColor") {
    bind(material.fbx.specularColor);
  } else if (n == "EmissiveColor") {
    bind(material.fbx.emissionColor);
  } else if (n == "EmissiveFactor") {
    bind(material.fbx.emissionFactor);
  } else if (n == "TransparencyFactor") {
    bind(material.fbx.transparencyFactor);
  } else if (n == "TransparentColor") {
    bind(material.fbx.transparencyColor);
  } else if (n == "NormalMap") {
    bind(material.fbx.normalMap);
    if (blenderPbr) {
      bind(material.pbr.normalMap);
    }
  } else if (n == "Bump") {
    bind(material.fbx.bump);
  } else if (blenderPbr && n == "ReflectionFactor") {
    bind(material.pbr.metalness);
  } else if (blenderPbr && n == "ShininessExponent") {
    bind(material.pbr.roughness);
  }
  for (std::string_view prefix : kMaxPrefixes) {
    if (n.rfind(prefix, 0) != 0) {
      continue;
    }
    // Example: "3dsMax|main|roughness_map" leaves the key "roughness_map" and binds the roughness
    // map; "glossiness_map" is bound to that same roughness slot.
    const std::string key = n.substr(prefix.size());
    if (key == "base_color_map") {
      bind(material.pbr.baseColor);
    } else if (key == "roughness_map" || key == "glossiness_map") {
      bind(material.pbr.roughness);
    } else if (key == "metalness_map") {
      bind(material.pbr.metalness);
    } else if (key == "norm_map" || key == "bump_map") {
      bind(material.pbr.normalMap);
    } else if (key == "emit_color_map" || key == "emission_color_map") {
      bind(material.pbr.emissionColor);
    } else if (key == "ao_map") {
      bind(material.pbr.ambientOcclusion);
    } else if (key == "opacity_map" || key == "cutout_map") {
      bind(material.pbr.opacity);
    } else if (key == "refl_color_map") {
      bind(material.pbr.specularColor);
    }
  }
}

Texture readTexture(const Object& object) {
  Texture texture;
  texture.elementId = object.elementId;
  texture.name = object.name;
  // Record names other than LayeredTexture and ProceduralTexture leave the type at its default.
  if (object.recordName == "LayeredTexture") {
    texture.type = TextureType::layered;
  } else if (object.recordName == "ProceduralTexture") {
    texture.type = TextureType::procedural;
  }
  const Record& record = *object.record;
  texture.absoluteFilename = textOf(record, "FileName");
  if (texture.absoluteFilename.empty()) {
    texture.absoluteFilename = textOf(record, "Filename");
  }
  texture.relativeFilename = textOf(record, "RelativeFilename");
  // The plain file name prefers the relative name and otherwise repeats the absolute one, which
  // itself prefers the "FileName" child over "Filename".
  texture.filename =
      texture.relativeFilename.empty() ? texture.absoluteFilename : texture.relativeFilename;
  texture.content = contentOf(record);
  const PropertySet& p = object.properties;
  // Only wrap mode 1 clamps; any other value, or a missing property, repeats.
  texture.wrapU = p.integer("WrapModeU", 0) == 1 ? WrapMode::clamp : WrapMode::repeat;
  texture.wrapV = p.integer("WrapModeV", 0) == 1 ? WrapMode::clamp : WrapMode::repeat;
  texture.uvSet = p.text("UVSet");
  if (texture.uvSet == "default") {
    texture.uvSet.clear();  // "default" names no particular set
  }
  const glm::dvec3 translation = p.vector("Translation", glm::dvec3(0.0));
  const glm::dvec3 rotation = p.vector("Rotation", glm::dvec3(0.0));
  const glm::dvec3 scaling = p.vector("Scaling", glm::dvec3(1.0));
  // The UV transform is built only when some component differs from the identity values. The
  // product scales first, then rotates in xyz order, then translates, so Scaling (2, 2, 1) alone
  // maps a UV of (0.25, 0.5) to (0.5, 1).
  if (translation != glm::dvec3(0.0) || rotation != glm::dvec3(0.0) || scaling != glm::dvec3(1.0)) {
    texture.hasUvTransform = true;
    texture.uvToTexture = glm::translate(glm::dmat4(1.0), translation) *
                          eulerRotation(rotation, RotationOrder::xyz) *
                          glm::scale(glm::dmat4(1.0), scaling);
  }
  return texture;
}

Video readVideo(const Object& object) {
  Video video;
  video.elementId = object.elementId;
  video.name = object.name;
  const Record& record = *object.record;
  video.absoluteFilename = textOf(record, "FileName");
  if (video.absoluteFilename.empty()) {
    video.absoluteFilename = textOf(record, "Filename");
  }
  video.relativeFilename = textOf(record, "RelativeFilename");
  // Same file name and content rules as readTexture.
  video.filename = video.relativeFilename.empty() ? video.absoluteFilename : video.relativeFilename;
  video.content = contentOf(record);
  return video;
}

}  // namespace orvanel::import::fbx::detail
