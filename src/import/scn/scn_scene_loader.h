#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "import/common/scene_file_load.h"

namespace orvanel::import::scn {

/// Reads a scene archive (.scn: a binary property list holding an NSKeyedArchiver or
/// SCNKeyedArchiver archive of a scene) and converts it into a scene graph: the node tree with
/// names, transforms and state, mesh geometry, primitive shapes, materials with colours and
/// textures, lights, cameras, skinners, morphers, animation lengths and the up-axis attribute
/// (left as the file states it). Textures are looked up by the path the archive writes in the
/// model's folder and then the asset directories (a path that is absolute or climbs is looked up
/// by file name only); one that cannot be used becomes a texture notice. A reference node's file
/// is found by the staged-file locator (at its relative path from the referring archive's source,
/// else by file name inside the model's folder) and opened without following links; a file found
/// nowhere, a cycle of references or a damaged referenced file is left out with a notice.
/// The nodes of every archive read (referenced ones counted into it) are charged to
/// `options.budget`. Throws scn::ScnLoadError, naming the file and the problem, when the file
/// cannot be read or is not a well-formed scene archive; memory::WorkBudgetError past the work
/// budget.
orvanel::import::SceneFileLoad loadScnScene(const std::filesystem::path& file,
                                            const import::SceneFileLoadOptions& options);

/// The same conversion from bytes already in memory, without reference nodes (each is left out
/// with a notice) and with textures looked up in the asset directories only; `fileName` names
/// the archive in messages. For fuzzing and tests.
orvanel::import::SceneFileLoad loadScnSceneFromBytes(std::span<const std::uint8_t> bytes,
                                                     const std::string& fileName,
                                                     const import::SceneFileLoadOptions& options);

}  // namespace orvanel::import::scn
