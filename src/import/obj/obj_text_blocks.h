#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <string_view>
#include <vector>

#include "import/common/model_file_stream.h"
#include "import/obj/obj_read_split.h"
#include "import/obj/obj_slice_parser.h"
#include "import/obj/obj_slice_workers.h"

namespace orvanel::loaders::detail {

/// Reads an OBJ file in blocks of whole lines and parses each block's slices at once, so that
/// the records can be applied in file order while the file is never held whole. The lines the
/// general importer reads differently are refused where they stand: a first line that starts
/// with a byte-order mark, a line longer than its line buffer, and in a file larger than its
/// read block a last line without a line break.
class ObjTextBlocks {
 public:
  ObjTextBlocks(ModelFileStream& stream, const ObjReadSplit& split);
  ObjTextBlocks(const ObjTextBlocks&) = delete;
  ObjTextBlocks& operator=(const ObjTextBlocks&) = delete;
  ~ObjTextBlocks();

  /// Reads and parses the next block; false at the end of the file. The records of the block
  /// before are gone then.
  bool next();
  /// How many slices the current block has.
  std::size_t slices() const { return slices_; }
  /// The records of one slice of the current block; throws what its parse threw.
  const ObjSliceRecords& slice(std::size_t index) const;

 private:
  // The end of the block that starts the available bytes, just past a line break; nothing when
  // no line break comes in time (a line too long for the importer).
  std::optional<std::size_t> blockEnd(std::string_view bytes) const;
  void parse(std::string_view block);
  // Makes the current block one slice that only refuses the file.
  void refuseHere();
  // Refuses the file after the last slice's records.
  void refuseAfterLastSlice();

  ModelFileStream& stream_;
  std::size_t blockBytes_;
  std::optional<ObjSliceWorkers> workers_;
  std::vector<ObjSliceRecords> records_;
  std::vector<std::string_view> texts_;
  std::vector<std::exception_ptr> errors_;
  std::size_t slices_ = 0;
  std::size_t consumed_ = 0;
  bool started_ = false;
  bool finished_ = false;
};

}  // namespace orvanel::loaders::detail
