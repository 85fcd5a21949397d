#pragma once

#include <filesystem>

namespace orvanel::testing {

/// Writes the bundled example model (the hinged box GLB, as its generator makes it) to
/// "hinged-box.glb" in `folder`; answers the file's path.
std::filesystem::path writeHingedBoxGlb(const std::filesystem::path& folder);

}  // namespace orvanel::testing
