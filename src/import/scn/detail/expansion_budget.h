#pragma once

#include <cstdint>

#include "platform/memory/work_budget.h"

namespace orvanel::import::scn::detail {

/// How much a load may build from its archives: bytes of decoded vertex and index data, names
/// and generated shapes, and (through the model's work budget) nodes. One budget covers a scene
/// and every scene its reference nodes bring in, so archives that share data or refer to each
/// other many times cannot make a load allocate without bound. Charging past the byte limit
/// throws ArchiveProblem, past the node limit memory::WorkBudgetError.
class ExpansionBudget {
 public:
  ExpansionBudget(std::uint64_t byteLimit, memory::WorkBudget& work)
      : byteLimit_(byteLimit), work_(work) {}

  /// The budget for a file of `fileBytes` bytes: well above what any honest archive decodes to
  /// (at most four bytes of geometry per input byte), with room for generated shapes and for
  /// copies of referenced scenes.
  static ExpansionBudget forFileSize(std::uint64_t fileBytes, memory::WorkBudget& work);
  /// Raises the byte limit by the allowance of one more file (a referenced archive) of
  /// `fileBytes`.
  void extendFor(std::uint64_t fileBytes);

  void chargeBytes(std::uint64_t bytes);
  void chargeNodes(std::uint64_t nodes);

 private:
  std::uint64_t byteLimit_;
  std::uint64_t bytes_ = 0;
  memory::WorkBudget& work_;
};

}  // namespace orvanel::import::scn::detail
