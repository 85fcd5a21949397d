#pragma once

#include <cstddef>
#include <cstdint>

namespace orvanel::loaders::detail {

/// How an OBJ file's text is divided for parsing: blocks of about `blockBytes` bytes of whole
/// lines, read one after another, each cut into `workers` slices parsed at once (one on the
/// calling thread). Results do not depend on it. Blocks of 1 MiB keep what the parse holds at
/// once (the block and its records) to a few MiB, so that the peak memory does not grow.
struct ObjReadSplit {
  std::size_t blockBytes = std::size_t{1} << 20;
  std::size_t workers = 1;

  /// The division for a file of `fileBytes` bytes: a slice per processor core (at most eight),
  /// and no further threads for a file under a mebibyte.
  static ObjReadSplit forFile(std::uint64_t fileBytes);
};

}  // namespace orvanel::loaders::detail
