#pragma once

#include <filesystem>
#include <string_view>

namespace orvanel::fs {

/// Writes every byte of `bytes` to `fd`, looping over partial writes and interruptions and
/// waiting while a non-blocking descriptor is full. `name` only names the destination in
/// messages ("standard output" or a path). Throws FileError (ioFailure with the errno) when a
/// write fails, for example EPIPE once SIGPIPE is ignored.
void writeAll(int fd, std::string_view bytes, const std::filesystem::path& name);

}  // namespace orvanel::fs
