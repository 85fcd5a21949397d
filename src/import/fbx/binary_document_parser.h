#pragma once

#include "import/fbx/document_record.h"

#include <cstdint>
#include <span>

namespace orvanel::fbx::detail {

/// True when the bytes start with the binary FBX magic.
bool isBinaryDocument(std::span<const std::uint8_t> bytes);

/// Parses a binary FBX document (7.x, with 64-bit record headers from version 7500 on) into its
/// record tree; `version` receives the file's version number. Throws `LoadError` for truncated
/// or inconsistent input; array sizes are checked against the bytes present before allocating.
Record parseBinaryDocument(std::span<const std::uint8_t> bytes, std::uint32_t& version);

}  // namespace orvanel::fbx::detail
