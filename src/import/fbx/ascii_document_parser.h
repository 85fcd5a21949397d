#pragma once

#include "import/fbx/document_record.h"

#include <string_view>

namespace orvanel::import::fbx::detail {

/// Parses an ASCII FBX document into its record tree. Throws `LoadError` with the line number
/// for anything it cannot read.
Record parseAsciiDocument(std::string_view text);

}  // namespace orvanel::import::fbx::detail
