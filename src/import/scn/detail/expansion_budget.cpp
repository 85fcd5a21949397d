/*
 * Keeps a running byte total against a limit that starts at 64 MiB plus eight bytes per input file
 * byte and grows by eight bytes per byte of each referenced file, and passes node counts on to the
 * shared work budget.
 */
#include "import/scn/detail/expansion_budget.h"

#include <string>

#include "import/scn/detail/archive_problem.h"

namespace orvanel::import::scn::detail {
namespace {

constexpr std::uint64_t kBaseBytes = std::uint64_t{64} << 20;
constexpr std::uint64_t kBytesPerFileByte = 8;

}  // namespace

ExpansionBudget ExpansionBudget::forFileSize(std::uint64_t fileBytes, memory::WorkBudget& work) {
  return ExpansionBudget(kBaseBytes + kBytesPerFileByte * fileBytes, work);
}

void ExpansionBudget::extendFor(std::uint64_t fileBytes) {
  byteLimit_ += kBytesPerFileByte * fileBytes;
}

void ExpansionBudget::chargeBytes(std::uint64_t bytes) {
  // Comparing against the remaining room instead of adding first keeps bytes_ + bytes from
  // wrapping; bytes_ never passes byteLimit_, so the subtraction does not wrap either.
  if (bytes > byteLimit_ - bytes_) {
    throw ArchiveProblem("its geometry and names expand to more than " +
                         std::to_string(byteLimit_ >> 20) + " MiB");
  }
  bytes_ += bytes;
}

void ExpansionBudget::chargeNodes(std::uint64_t nodes) {
  work_.charge(memory::WorkBudget::Measure::nodes, nodes);
}

}  // namespace orvanel::import::scn::detail
