#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "types/render_cancellation.h"

namespace orvanel::import {

/// SHA-256 of a file's bytes as 64 lower-case hexadecimal digits. The file is read in chunks of
/// 1 MiB, so memory stays bounded whatever its size; the file is opened without following a final
/// symbolic link and must be a regular file. Cancellation is checked before the first read and
/// after every chunk (the request's cancellation flag; none never cancels). Throws fs::FileError
/// when the file cannot be opened or read, RenderCancelledError when cancelled.
std::string sha256OfFile(const std::filesystem::path& path,
                         const RenderCancellation* cancellation = nullptr);

/// A SHA-256 digest's 32 bytes in order, each as two lower-case hexadecimal digits.
std::string lowercaseHexString(const std::array<std::uint8_t, 32>& digest);

/// The SHA-256 of files (see sha256OfFile), each computed at its first request and kept, so a
/// run that needs a model's hash in several places reads the file once and a run that never asks
/// does not read it at all. Meant for staged files, which nothing changes while a run holds them.
/// A failure is not kept: a later request hashes again.
class FileSHA256Cache {
 public:
  const std::string& sha256(const std::filesystem::path& path,
                            const RenderCancellation* cancellation = nullptr);

 private:
  std::map<std::filesystem::path, std::string> digests_;
};

}  // namespace orvanel::import
