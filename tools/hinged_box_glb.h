#pragma once

// Builds the project's example model, a "hinged box", as binary glTF (GLB) bytes: a cabinet
// whose door swings on a vertical hinge. Header-only (standard library and nlohmann::json) so
// that both the example generator in tools/ and the tests can build it.
//
//   HingedBoxRoot        top-level part, neutral transform, no geometry
//   ├── Body             fixed part: an open-fronted cabinet body (mesh)
//   └── DoorPivot        pivot at the door's hinge edge, no geometry; turns about its local Y
//       └── Door         moving part: the door panel (mesh)
//
// Options add a camera node beside the root and an animation of the door, the two things that
// make a model unposable or leave a node out of the part list.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvanel::examples {

struct HingedBoxOptions {
  bool withCamera = false;     // a perspective camera node "ViewCamera" beside the root
  bool withAnimation = false;  // a rotation animation on the door
};

namespace detail {

struct GlbBuffer {
  std::vector<std::uint8_t> bytes;

  std::size_t append(const void* data, std::size_t size) {
    const std::size_t offset = bytes.size();
    const auto* begin = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), begin, begin + size);
    while (bytes.size() % 4 != 0) {
      bytes.push_back(0);
    }
    return offset;
  }
};

// An axis-aligned box centred at `centre` with the given full size: 24 vertices (four per face,
// flat normals) and 36 indices, appended to the buffer as three buffer views and accessors.
inline nlohmann::json appendBox(GlbBuffer& buffer, nlohmann::json& gltf,
                                std::array<float, 3> centre, std::array<float, 3> size,
                                int material) {
  std::vector<float> positions;
  std::vector<float> normals;
  std::vector<std::uint16_t> indices;
  const float h[3] = {size[0] / 2, size[1] / 2, size[2] / 2};
  for (int axis = 0; axis < 3; ++axis) {
    for (int sign = -1; sign <= 1; sign += 2) {
      const int u = (axis + 1) % 3;
      const int v = (axis + 2) % 3;
      const auto base = static_cast<std::uint16_t>(positions.size() / 3);
      const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
      for (const auto& corner : corners) {
        float p[3];
        p[axis] = centre[axis] + sign * h[axis];
        p[u] = centre[u] + corner[0] * h[u];
        p[v] = centre[v] + corner[1] * h[v];
        positions.insert(positions.end(), p, p + 3);
        float n[3] = {0, 0, 0};
        n[axis] = static_cast<float>(sign);
        normals.insert(normals.end(), n, n + 3);
      }
      // Counter-clockwise seen from outside the box.
      if (sign > 0) {
        indices.insert(
            indices.end(),
            {base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2), base,
             static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 3)});
      } else {
        indices.insert(
            indices.end(),
            {base, static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 1), base,
             static_cast<std::uint16_t>(base + 3), static_cast<std::uint16_t>(base + 2)});
      }
    }
  }
  auto addView = [&](const void* data, std::size_t size, int target) {
    const std::size_t offset = buffer.append(data, size);
    gltf["bufferViews"].push_back(
        {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", size}, {"target", target}});
    return gltf["bufferViews"].size() - 1;
  };
  const auto positionView = addView(positions.data(), positions.size() * 4, 34962);
  const auto normalView = addView(normals.data(), normals.size() * 4, 34962);
  const auto indexView = addView(indices.data(), indices.size() * 2, 34963);
  std::vector<float> minimum = {centre[0] - h[0], centre[1] - h[1], centre[2] - h[2]};
  std::vector<float> maximum = {centre[0] + h[0], centre[1] + h[1], centre[2] + h[2]};
  gltf["accessors"].push_back({{"bufferView", positionView},
                               {"componentType", 5126},
                               {"count", 24},
                               {"type", "VEC3"},
                               {"min", minimum},
                               {"max", maximum}});
  const auto positionAccessor = gltf["accessors"].size() - 1;
  gltf["accessors"].push_back(
      {{"bufferView", normalView}, {"componentType", 5126}, {"count", 24}, {"type", "VEC3"}});
  const auto normalAccessor = gltf["accessors"].size() - 1;
  gltf["accessors"].push_back(
      {{"bufferView", indexView}, {"componentType", 5123}, {"count", 36}, {"type", "SCALAR"}});
  const auto indexAccessor = gltf["accessors"].size() - 1;
  return {{"attributes", {{"POSITION", positionAccessor}, {"NORMAL", normalAccessor}}},
          {"indices", indexAccessor},
          {"material", material},
          {"mode", 4}};
}

inline void appendUint32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

}  // namespace detail

/// The GLB bytes of the hinged box. The same options always give the same bytes.
inline std::vector<std::uint8_t> makeHingedBoxGlb(const HingedBoxOptions& options = {}) {
  using nlohmann::json;
  detail::GlbBuffer buffer;
  json gltf;
  gltf["asset"] = {{"version", "2.0"}, {"generator", "orvanel-render example generator"}};
  gltf["materials"] = json::array({{{"name", "BodyPaint"},
                                    {"pbrMetallicRoughness",
                                     {{"baseColorFactor", {0.35, 0.45, 0.6, 1.0}},
                                      {"metallicFactor", 0.0},
                                      {"roughnessFactor", 0.8}}}},
                                   {{"name", "DoorPaint"},
                                    {"pbrMetallicRoughness",
                                     {{"baseColorFactor", {0.9, 0.55, 0.15, 1.0}},
                                      {"metallicFactor", 0.0},
                                      {"roughnessFactor", 0.6}}}}});
  gltf["bufferViews"] = json::array();
  gltf["accessors"] = json::array();

  // The body: a 2 × 1.5 × 1.6 cabinet standing on y = 0, front face at z = 0.8.
  json body = json::array();
  body.push_back(detail::appendBox(buffer, gltf, {0.0f, 0.75f, 0.0f}, {2.0f, 1.5f, 1.6f}, 0));
  // The door: 1.9 × 1.4 × 0.1, hung at its left edge; in the pivot's frame it extends along +X.
  json door = json::array();
  door.push_back(detail::appendBox(buffer, gltf, {0.95f, 0.0f, 0.05f}, {1.9f, 1.4f, 0.1f}, 1));
  gltf["meshes"] = json::array(
      {{{"name", "BodyMesh"}, {"primitives", body}}, {{"name", "DoorMesh"}, {"primitives", door}}});

  gltf["nodes"] = json::array({
      {{"name", "HingedBoxRoot"}, {"children", {1, 2}}},
      {{"name", "Body"}, {"mesh", 0}},
      {{"name", "DoorPivot"}, {"translation", {-0.95, 0.75, 0.8}}, {"children", {3}}},
      {{"name", "Door"}, {"mesh", 1}},
  });
  json sceneNodes = json::array({0});
  if (options.withCamera) {
    gltf["cameras"] =
        json::array({{{"type", "perspective"},
                      {"perspective",
                       {{"yfov", 0.8}, {"znear", 0.01}, {"zfar", 100.0}, {"aspectRatio", 1.0}}}}});
    gltf["nodes"].push_back(
        {{"name", "ViewCamera"}, {"camera", 0}, {"translation", {0.0, 1.0, 6.0}}});
    sceneNodes.push_back(4);
  }
  if (options.withAnimation) {
    const float times[2] = {0.0f, 1.0f};
    // Closed, then turned 90 degrees about y.
    const float rotations[8] = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.70710677f, 0.0f, 0.70710677f};
    const std::size_t timeOffset = buffer.append(times, sizeof times);
    const std::size_t rotationOffset = buffer.append(rotations, sizeof rotations);
    gltf["bufferViews"].push_back(
        {{"buffer", 0}, {"byteOffset", timeOffset}, {"byteLength", sizeof times}});
    gltf["bufferViews"].push_back(
        {{"buffer", 0}, {"byteOffset", rotationOffset}, {"byteLength", sizeof rotations}});
    const auto views = gltf["bufferViews"].size();
    gltf["accessors"].push_back({{"bufferView", views - 2},
                                 {"componentType", 5126},
                                 {"count", 2},
                                 {"type", "SCALAR"},
                                 {"min", {0.0}},
                                 {"max", {1.0}}});
    gltf["accessors"].push_back(
        {{"bufferView", views - 1}, {"componentType", 5126}, {"count", 2}, {"type", "VEC4"}});
    const auto accessors = gltf["accessors"].size();
    gltf["animations"] = json::array(
        {{{"name", "DoorSwing"},
          {"samplers",
           {{{"input", accessors - 2}, {"output", accessors - 1}, {"interpolation", "LINEAR"}}}},
          {"channels", {{{"sampler", 0}, {"target", {{"node", 2}, {"path", "rotation"}}}}}}}});
  }
  gltf["scenes"] = json::array({{{"name", "HingedBox"}, {"nodes", sceneNodes}}});
  gltf["scene"] = 0;
  gltf["buffers"] = json::array({{{"byteLength", buffer.bytes.size()}}});

  std::string text = gltf.dump();
  while (text.size() % 4 != 0) {
    text.push_back(' ');
  }
  std::vector<std::uint8_t> glb;
  const std::size_t total = 12 + 8 + text.size() + 8 + buffer.bytes.size();
  glb.insert(glb.end(), {'g', 'l', 'T', 'F'});
  detail::appendUint32(glb, 2);
  detail::appendUint32(glb, static_cast<std::uint32_t>(total));
  detail::appendUint32(glb, static_cast<std::uint32_t>(text.size()));
  glb.insert(glb.end(), {'J', 'S', 'O', 'N'});
  glb.insert(glb.end(), text.begin(), text.end());
  detail::appendUint32(glb, static_cast<std::uint32_t>(buffer.bytes.size()));
  glb.insert(glb.end(), {'B', 'I', 'N', 0});
  glb.insert(glb.end(), buffer.bytes.begin(), buffer.bytes.end());
  return glb;
}

}  // namespace orvanel::examples
