#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace orvanel::fs {

/// A whole file's bytes, read into memory that is advised to use huge pages and is not
/// zero-filled before the read fills it. The memory is shared, so that arrays a reader uses
/// where they lie in the file can keep it alive.
struct LargeFileBytes {
  std::shared_ptr<const std::uint8_t[]> data;
  std::size_t size = 0;

  std::span<const std::uint8_t> bytes() const { return {data.get(), size}; }
};

/// The whole content of the regular file at `path`, which may hold at most `maximumByteCount`
/// bytes, with the checks and errors of readRegularFile (a file that grows while it is read is
/// read to its end, within the limit).
LargeFileBytes readLargeRegularFile(const std::filesystem::path& path,
                                    std::size_t maximumByteCount);

}  // namespace orvanel::fs
