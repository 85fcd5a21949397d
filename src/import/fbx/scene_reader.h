#pragma once

#include "import/fbx/document_record.h"
#include "import/fbx/fbx_load_options.h"
#include "import/fbx/scene.h"

namespace orvanel::import::fbx::detail {

/// Builds the scene of a parsed document: elements, connections, settings, axis conversion,
/// transforms, generated normals and skinning. Throws `LoadError` for documents that are not
/// FBX 7.x scenes.
Scene readScene(const Record& document, std::uint32_t version, bool ascii,
                const LoadOptions& options);

}  // namespace orvanel::import::fbx::detail
