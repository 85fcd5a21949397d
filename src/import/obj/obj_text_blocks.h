#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "import/common/model_file_stream.h"
#include "import/obj/obj_block_parser.h"

namespace orvanel::import::obj::detail {

/// How many bytes of whole lines an OBJ file's text is parsed at a time: enough that the parse
/// runs through the text in long stretches, small enough that what it holds at once (the block
/// and its records) stays a few MiB whatever the file's size.
constexpr std::size_t kObjBlockBytes = std::size_t{1} << 20;

/// Reads an OBJ file in blocks of whole lines and parses each block into records, so that the
/// records can be applied in file order while the file is never held whole. A block ends at a
/// line break that ends its line (not at one a backslash continues). The lines the general
/// importer reads differently are refused where they stand: a first line that starts with a
/// byte-order mark and a line longer than its line buffer. A last line that no line break ends
/// is read like any other, whatever the file's size (the general importer drops it from a file
/// larger than its own read block, 16 MiB).
class ObjTextBlocks {
 public:
  /// Reads `stream` in blocks of about `blockBytes` bytes (at least one line each).
  ObjTextBlocks(import::detail::ModelFileStream& stream, std::size_t blockBytes = kObjBlockBytes);
  ObjTextBlocks(const ObjTextBlocks&) = delete;
  ObjTextBlocks& operator=(const ObjTextBlocks&) = delete;

  /// Reads and parses the next block; false at the end of the file. The records of the block
  /// before are gone then.
  bool next();
  /// The records of the current block.
  const ObjBlockRecords& records() const { return records_; }

 private:
  // The end of the block that starts the available bytes, just past a line break that ends its
  // line; nothing when none comes in time (a line too long for the importer).
  std::optional<std::size_t> blockEnd(std::string_view bytes) const;
  // Makes the current block's records one refusal.
  void refuseHere();

  orvanel::import::detail::ModelFileStream& stream_;
  std::size_t blockBytes_;
  ObjBlockRecords records_;
  std::size_t consumed_ = 0;
  bool started_ = false;
  bool finished_ = false;
};

}  // namespace orvanel::import::obj::detail
