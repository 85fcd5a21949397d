/*
 * Classifies one resource URI: a "data:" prefix, matched case-sensitively, means embedded bytes;
 * other URIs go through the shared path parser, and an unfollowable one yields the default unsafe
 * verdict.
 */
#include "import/gltf/gltf_resource_uri.h"

#include "platform/fs/relative_resource_path.h"

namespace orvanel::import::gltf {

GltfResourceUriCheck checkGltfResourceUri(std::string_view uri) {
  using Kind = GltfResourceUriCheck::Kind;
  if (uri.starts_with("data:")) {
    return {Kind::embeddedData, {}};
  }
  const fs::RelativeResourcePath path = fs::parseRelativeResourcePath(uri, kGltfResourcePathRules);
  if (!path.followable()) {
    return {};
  }
  return {Kind::relativePath, path.text()};
}

}  // namespace orvanel::import::gltf
