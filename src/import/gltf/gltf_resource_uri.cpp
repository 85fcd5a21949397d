#include "import/gltf/gltf_resource_uri.h"

#include "import/common/uri_reference.h"

namespace orvanel {

GltfResourceUriCheck checkGltfResourceUri(std::string_view uri) {
  using Kind = GltfResourceUriCheck::Kind;
  if (uri.starts_with("data:")) {
    return {Kind::embeddedData, {}};
  }
  const auto reference = parseUriReference(uri);
  if (!reference || reference->hasScheme || reference->hasAuthority || reference->hasQuery ||
      reference->hasFragment) {
    return {};
  }
  const auto decoded = percentDecoded(reference->path);
  if (!decoded || decoded->starts_with('/') ||
      decoded->find_first_of(std::string_view("\\\0", 2)) != std::string::npos) {
    return {};
  }

  std::string standardised;
  std::size_t start = 0;
  while (start <= decoded->size()) {
    std::size_t end = decoded->find('/', start);
    if (end == std::string::npos) {
      end = decoded->size();
    }
    const std::string_view piece = std::string_view(*decoded).substr(start, end - start);
    if (piece == "..") {
      return {};
    }
    if (!piece.empty() && piece != ".") {
      if (!standardised.empty()) {
        standardised.push_back('/');
      }
      standardised.append(piece);
    }
    start = end + 1;
  }
  if (standardised.empty()) {
    return {};
  }
  return {Kind::relativePath, standardised};
}

}  // namespace orvanel
