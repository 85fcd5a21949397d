#include "import/obj/obj_text_blocks.h"

#include <malloc.h>

#include <algorithm>
#include <thread>

namespace orvanel::loaders::detail {
namespace {

// The general importer reads a file in blocks of this size; in a larger file it drops a last
// line that has no line break.
constexpr std::uint64_t kImporterBlockSize = 4096 * 4096;
// Smaller files are parsed on the calling thread alone: threads would cost more than they save.
constexpr std::uint64_t kSmallestSplitFile = std::uint64_t{1} << 20;
constexpr std::size_t kMostWorkers = 8;
// A line with no line break within this many bytes is longer than the importer reads whole,
// even after a carriage return is dropped.
constexpr std::size_t kLongestLineWithBreak = kObjLongestLine + 2;

}  // namespace

ObjReadSplit ObjReadSplit::forFile(std::uint64_t fileBytes) {
  ObjReadSplit split;
  if (fileBytes >= kSmallestSplitFile) {
    split.workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMostWorkers);
  }
  return split;
}

ObjTextBlocks::ObjTextBlocks(ModelFileStream& stream, const ObjReadSplit& split)
    : stream_(stream), blockBytes_(std::max<std::size_t>(split.blockBytes, 1)) {
  // Room for a block and the line that crosses its end; the whole of a smaller file.
  const std::uint64_t block = std::min<std::uint64_t>(blockBytes_, stream_.size());
  stream_.growBuffer(static_cast<std::size_t>(block) + kLongestLineWithBreak);
  if (split.workers > 1) {
    workers_.emplace(split.workers);
  }
  records_.resize(workers_ ? workers_->slices() : 1);
}

ObjTextBlocks::~ObjTextBlocks() {
  if (workers_) {
    // The workers' records came from their own allocation arenas, which keep freed memory: give
    // it back now, or what the process makes next (the render) comes on top of it.
    records_.clear();
    ::malloc_trim(0);
  }
}

bool ObjTextBlocks::next() {
  if (finished_) {
    return false;
  }
  stream_.consume(consumed_);
  consumed_ = 0;
  const bool full = stream_.request(stream_.capacity());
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
    parse(bytes.substr(0, *end));
    return true;
  }
  finished_ = true;
  consumed_ = bytes.size();
  if (bytes.back() != '\n' && stream_.size() > kImporterBlockSize) {
    const std::size_t lastBreak = bytes.rfind('\n');
    parse(bytes.substr(0, lastBreak == std::string_view::npos ? 0 : lastBreak + 1));
    refuseAfterLastSlice();
    return true;
  }
  parse(bytes);
  return true;
}

const ObjSliceRecords& ObjTextBlocks::slice(std::size_t index) const {
  if (errors_[index]) {
    std::rethrow_exception(errors_[index]);
  }
  return records_[index];
}

std::optional<std::size_t> ObjTextBlocks::blockEnd(std::string_view bytes) const {
  const std::size_t window = std::min(blockBytes_, bytes.size());
  std::size_t lineBreak = bytes.substr(0, window).rfind('\n');
  if (lineBreak == std::string_view::npos) {
    lineBreak = bytes.find('\n', window);
  }
  if (lineBreak == std::string_view::npos) {
    return std::nullopt;
  }
  return lineBreak + 1;
}

void ObjTextBlocks::parse(std::string_view block) {
  // Slices of about equal size, each ending just past a line break.
  const std::size_t count = records_.size();
  texts_.clear();
  std::size_t start = 0;
  for (std::size_t slice = 1; slice < count; ++slice) {
    const std::size_t target = std::max(start, block.size() / count * slice);
    const std::size_t lineBreak = block.find('\n', target);
    const std::size_t end = lineBreak == std::string_view::npos ? block.size() : lineBreak + 1;
    texts_.push_back(block.substr(start, end - start));
    start = end;
  }
  texts_.push_back(block.substr(start));
  slices_ = count;
  errors_.assign(count, nullptr);
  if (!workers_) {
    parseObjSlice(texts_.front(), records_.front());
    return;
  }
  workers_->run([this](std::size_t slice) { parseObjSlice(texts_[slice], records_[slice]); });
  for (std::size_t slice = 0; slice < count; ++slice) {
    errors_[slice] = workers_->error(slice);
  }
}

void ObjTextBlocks::refuseHere() {
  finished_ = true;
  slices_ = 1;
  errors_.assign(1, nullptr);
  records_.front().clear();
  records_.front().runs.push_back({ObjSliceRecords::Kind::refusal, 1});
}

void ObjTextBlocks::refuseAfterLastSlice() {
  std::vector<ObjSliceRecords::Run>& runs = records_[slices_ - 1].runs;
  if (runs.empty() || runs.back().kind != ObjSliceRecords::Kind::refusal) {
    runs.push_back({ObjSliceRecords::Kind::refusal, 1});
  }
}

}  // namespace orvanel::loaders::detail
