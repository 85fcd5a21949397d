#include "import/obj/obj_text_blocks.h"

#include <algorithm>
#include <cstdint>

namespace orvanel::import::obj::detail {
namespace {

// The most bytes a line the importer reads whole may span, with its line break: a line of
// kObjLongestLine characters, each of which may come after a continuation (a backslash, a
// carriage return and a line feed), and a carriage return and line feed at its end.
constexpr std::size_t kLongestLineSpan = 4 * kObjLongestLine + 2;

// Just past the last line break in `bytes` that ends its line; 0 when there is none.
std::size_t pastLastEndingBreak(std::string_view bytes) {
  for (std::size_t end = bytes.size(); end > 0;) {
    const std::size_t lineBreak = bytes.rfind('\n', end - 1);
    if (lineBreak == std::string_view::npos) {
      return 0;
    }
    if (!continuesLine(bytes, lineBreak)) {
      return lineBreak + 1;
    }
    end = lineBreak;
  }
  return 0;
}

}  // namespace

ObjTextBlocks::ObjTextBlocks(import::detail::ModelFileStream& stream, std::size_t blockBytes)
    : stream_(stream), blockBytes_(std::max<std::size_t>(blockBytes, 1)) {
  // Room for a block and the line that crosses its end; the whole of a smaller file.
  const std::uint64_t block = std::min<std::uint64_t>(blockBytes_, stream_.size());
  stream_.growBuffer(static_cast<std::size_t>(block) + kLongestLineSpan);
}

bool ObjTextBlocks::next() {
  if (finished_) {
    return false;
  }
  stream_.consume(consumed_);
  consumed_ = 0;
  // A block and the line that crosses its end, when the file holds that much more.
  const bool full = stream_.request(blockBytes_ + kLongestLineSpan);
  const std::string_view bytes(reinterpret_cast<const char*>(stream_.data()), stream_.available());
  if (bytes.empty()) {
    finished_ = true;
    return false;
  }
  if (!started_) {
    started_ = true;
    // A byte-order mark is read differently by the importer's versions.
    if (static_cast<unsigned char>(bytes.front()) == 0xEF) {
      refuseHere();
      return true;
    }
  }
  if (full) {
    const std::optional<std::size_t> end = blockEnd(bytes);
    if (!end) {
      refuseHere();
      return true;
    }
    consumed_ = *end;
    parseObjBlock(bytes.substr(0, *end), records_);
    return true;
  }
  finished_ = true;
  consumed_ = bytes.size();
  parseObjBlock(bytes, records_);
  return true;
}

std::optional<std::size_t> ObjTextBlocks::blockEnd(std::string_view bytes) const {
  const std::size_t window = std::min(blockBytes_, bytes.size());
  if (const std::size_t end = pastLastEndingBreak(bytes.substr(0, window)); end > 0) {
    return end;
  }
  for (std::size_t lineBreak = bytes.find('\n', window); lineBreak != std::string_view::npos;
       lineBreak = bytes.find('\n', lineBreak + 1)) {
    if (!continuesLine(bytes, lineBreak)) {
      return lineBreak + 1;
    }
  }
  return std::nullopt;
}

void ObjTextBlocks::refuseHere() {
  finished_ = true;
  records_.clear();
  records_.runs.push_back({ObjBlockRecords::Kind::refusal, 1});
}

}  // namespace orvanel::import::obj::detail
