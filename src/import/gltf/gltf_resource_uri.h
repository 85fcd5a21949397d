#pragma once

#include <string>
#include <string_view>

#include "platform/fs/relative_resource_path.h"

namespace orvanel::import::gltf {

/// The verdict on one buffer or image URI of a glTF or GLB manifest.
struct GltfResourceUriCheck {
  enum class Kind {
    embeddedData,  // begins with "data:": the bytes are inside the URI
    relativePath,  // a safe relative path; `relativePath` holds it standardised
    unsafe,        // anything that could reach outside the folder it is looked up in
  };
  Kind kind = Kind::unsafe;
  std::string relativePath;
};

/// How glTF writes the path of a buffer or image: a relative URI reference, percent-encoded,
/// without "\" or ".."; "~" and a decoded ":" are ordinary characters of its file names.
inline constexpr fs::RelativePathRules kGltfResourcePathRules{
    .uriReference = true,
    .backslash = fs::Backslash::refused,
    .parentStepsKept = false,
    .tildeAndColon = fs::TildeAndColon::ordinary};

/// Applies the resource URI rules: "data:" (exactly these lower-case letters) is embedded data;
/// otherwise the URI must parse as a relative reference without scheme, host, query or fragment,
/// its path must percent-decode, must not begin with "/" nor hold a backslash or a NUL, and after
/// dropping empty and "." pieces at least one piece must remain and none may be "..". The
/// standardised path joins the remaining pieces with "/".
GltfResourceUriCheck checkGltfResourceUri(std::string_view uri);

}  // namespace orvanel::import::gltf
