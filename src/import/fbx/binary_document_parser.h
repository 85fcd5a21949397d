#pragma once

#include "import/fbx/document_record.h"

#include <cstdint>
#include <span>

namespace orvanel::import::fbx::detail {

/// True when the bytes start with the binary FBX magic.
bool isBinaryDocument(std::span<const std::uint8_t> bytes);

/// Parses a binary FBX document (7.x, with 64-bit record headers from version 7500 on) into its
/// record tree; `version` receives the file's version number. Throws `LoadError` for truncated
/// or inconsistent input. Arrays stay packed in `bytes` (which must outlive the tree) until read;
/// their headers are checked against the bytes present, and their expansion is charged to
/// `budget` when read.
Record parseBinaryDocument(std::span<const std::uint8_t> bytes, std::uint32_t& version,
                           InflateBudget& budget);

}  // namespace orvanel::import::fbx::detail
