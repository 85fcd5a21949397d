#pragma once

#include <filesystem>
#include <string_view>

namespace orvanel::fs {

/// Replaces the file at `target` with `bytes`, whole or not at all: missing parent folders are
/// created, the bytes go to a new temporary file in the target's folder (mode 0666 less the
/// umask, opened exclusively without following links), which is flushed with fsync and renamed
/// over the target. A link at `target` is replaced, never followed. On any failure the temporary
/// file is removed and the target is left as it was.
/// Throws FileError (ioFailure) naming the step that failed, with the system's text, and
/// RenderCancelledError when the run was cancelled before the file could be renamed into place.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace orvanel::fs
