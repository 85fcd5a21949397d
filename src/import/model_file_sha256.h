#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace orvanel {

/// Answers true when the surrounding operation has been cancelled; an empty function never
/// cancels.
using CancellationCheck = std::function<bool()>;

/// SHA-256 of a file's bytes as 64 lower-case hexadecimal digits. The file is read in chunks of
/// 1 MiB, so memory stays bounded whatever its size; the file is opened without following a final
/// symbolic link and must be a regular file. Cancellation is checked before the first read and
/// after every chunk. Throws `FileReadError` when the file cannot be opened or read, and
/// `OperationCancelledError` when `isCancelled` answers true.
std::string sha256OfFile(const std::filesystem::path& path,
                         const CancellationCheck& isCancelled = {});

/// A SHA-256 digest's 32 bytes in order, each as two lower-case hexadecimal digits.
std::string lowercaseHexString(const std::array<std::uint8_t, 32>& digest);

}  // namespace orvanel
