#include "platform/loaders/scn/detail/expansion_budget.h"

#include <algorithm>

#include "platform/loaders/scn/detail/archive_problem.h"

namespace orvanel::loaders::scn::detail {
namespace {

constexpr std::uint64_t kBaseBytes = std::uint64_t{64} << 20;
constexpr std::uint64_t kBytesPerFileByte = 8;
constexpr std::uint64_t kBaseNodes = 4096;
// An archived node takes a few tens of bytes at least.
constexpr std::uint64_t kFileBytesPerNode = 8;
// About a kilobyte of memory each, with its record.
constexpr std::uint64_t kMaximumNodes = 250'000;

}  // namespace

ExpansionBudget ExpansionBudget::forFileSize(std::uint64_t fileBytes) {
  return ExpansionBudget(kBaseBytes + kBytesPerFileByte * fileBytes,
                         std::min(kMaximumNodes, kBaseNodes + fileBytes / kFileBytesPerNode));
}

void ExpansionBudget::extendFor(std::uint64_t fileBytes) {
  byteLimit_ += kBytesPerFileByte * fileBytes;
  nodeLimit_ = std::min(kMaximumNodes, nodeLimit_ + fileBytes / kFileBytesPerNode);
}

void ExpansionBudget::chargeBytes(std::uint64_t bytes) {
  if (bytes > byteLimit_ - bytes_) {
    throw ArchiveProblem("its geometry and names expand to more than " +
                         std::to_string(byteLimit_ >> 20) + " MiB");
  }
  bytes_ += bytes;
}

void ExpansionBudget::chargeNodes(std::uint64_t nodes) {
  if (nodes > nodeLimit_ - nodes_) {
    throw ArchiveProblem("its scene holds more than " + std::to_string(nodeLimit_) + " nodes");
  }
  nodes_ += nodes;
}

}  // namespace orvanel::loaders::scn::detail
