/*
 * Derives the names and identifiers the FBX importer gives to scene nodes and animation stacks.
 * Every FBX text goes through stringFromFbx, which drops empty text and text that is not valid
 * UTF-8, so each name falls back in turn: the node's own name, then its mesh's name, then a fixed
 * name built from the element id or index.
 */
#include "import/fbx/fbx_node_names.h"

namespace orvanel::import::fbx {

namespace {

// Checks the text one sequence at a time. A byte below 0x80 is one character; lead bytes 110xxxxx,
// 1110xxxx and 11110xxx start sequences of 2, 3 and 4 bytes. Any other lead is rejected, including
// a stray continuation byte. Example: C3 A9 decodes to (0x03 << 6) | 0x29 = 0xE9, which is at
// least 0x80 and so valid.
bool isValidUtf8(const std::string& text) {
  std::size_t i = 0;
  const std::size_t size = text.size();
  while (i < size) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xe0) == 0xc0) {
      length = 2;
      codePoint = lead & 0x1f;
    } else if ((lead & 0xf0) == 0xe0) {
      length = 3;
      codePoint = lead & 0x0f;
    } else if ((lead & 0xf8) == 0xf0) {
      length = 4;
      codePoint = lead & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text fails here, before any of its bytes past the end
    // are read.
    if (size - i < length) {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) {
        return false;
      }
      codePoint = (codePoint << 6) | (next & 0x3f);
    }
    // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
    static constexpr std::uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // kMinimum is indexed by the sequence length, so entries 0 and 1 are never read. Example: C0
    // 80 decodes to 0, below 0x80, and is rejected; F4 90 80 80 decodes to 0x110000, above
    // 0x10ffff, and is rejected.
    if (codePoint < kMinimum[length] || codePoint > 0x10ffff ||
        (codePoint >= 0xd800 && codePoint <= 0xdfff)) {
      return false;
    }
    i += length;
  }
  return true;
}

// A node without a mesh has no mesh name. The mesh index is used without a bounds check.
std::optional<std::string> meshName(const fbx::Scene& scene, const fbx::Node& node) {
  if (!node.mesh) {
    return std::nullopt;
  }
  return stringFromFbx(scene.meshes[*node.mesh].name);
}

}  // namespace

std::optional<std::string> stringFromFbx(const std::string& text) {
  if (text.empty() || !isValidUtf8(text)) {
    return std::nullopt;
  }
  return text;
}

// value_or evaluates its argument first, so meshName runs even when the node's own name is usable;
// the result is the same. Example: element id 42, an empty name and a mesh named "Body" give
// "__fbx_42__Body".
std::string sceneNodeNameForFbxNode(const fbx::Scene& scene, const fbx::Node& node) {
  std::string displayName =
      stringFromFbx(node.name).value_or(meshName(scene, node).value_or("Mesh"));
  return "__fbx_" + std::to_string(node.elementId) + "__" + displayName;
}

// Example: a node with element id 7, no usable name and no mesh gives "Node 7".
std::string authoredNodeNameForFbxNode(const fbx::Scene& scene, const fbx::Node& node) {
  if (std::optional<std::string> name = stringFromFbx(node.name)) {
    return *name;
  }
  if (std::optional<std::string> name = meshName(scene, node)) {
    return *name;
  }
  return "Node " + std::to_string(node.elementId);
}

// Example: stack index 2 named "Run" gives "2-Run"; the fallback name is one-based and the index
// prefix is zero-based.
std::string animationIdentifierForStack(std::size_t index, const fbx::AnimStack& stack) {
  const std::optional<std::string> name = stringFromFbx(stack.name);
  return std::to_string(index) + "-" + name.value_or("Animation " + std::to_string(index + 1));
}

}  // namespace orvanel::import::fbx
