/*
 * Writes the bytes from examples::makeHingedBoxGlb unchanged, in binary mode, to hinged-box.glb
 * inside `folder`.
 */
#include "support/example_model_file.h"

#include <fstream>
#include <stdexcept>

#include "../../tools/hinged_box_glb.h"

namespace orvanel::testing {

std::filesystem::path writeHingedBoxGlb(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / "hinged-box.glb";
  const auto bytes = examples::makeHingedBoxGlb();
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // The flush makes a failed write throw here instead of going unnoticed when the stream closes.
  if (!file.flush()) {
    throw std::runtime_error("could not write " + path.string());
  }
  return path;
}

}  // namespace orvanel::testing
