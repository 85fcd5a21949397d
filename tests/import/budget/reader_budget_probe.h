#pragma once

// Loads a model with a reader under a work budget whose one measure may reach an exact number,
// to show that the reader charges that measure for what it builds, and how much.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "import/common/model_reader.h"
#include "platform/memory/work_budget.h"

namespace orvanel::testing {

/// One model and what its reader must charge for it of one measure.
struct ReaderBudgetCase {
  /// Names the case in failures.
  const char* what;
  /// The model file's name; its extension is the format the reader is told.
  std::string fileName;
  std::string bytes;
  memory::WorkBudget::Measure measure;
  /// What the whole load charges of `measure`.
  std::uint64_t charged;
  /// The load's sentence when `measure` may reach one less than `charged`.
  std::string refusal;
  /// Further files beside the model (name, bytes): layers, referenced archives.
  std::vector<std::pair<std::string, std::string>> otherFiles = {};
};

/// For each case, writes its files into a fresh folder and loads the model with `loader` under
/// the standard allowances, except that the case's measure has a fixed allowance alone: of
/// `charged` (the load must succeed) and of `charged` − 1 (the load must fail with
/// memory::WorkBudgetError and the case's sentence). Records a test failure for each case
/// that does otherwise.
void expectReaderCharges(import::ReadFunction loader, const std::vector<ReaderBudgetCase>& cases);

}  // namespace orvanel::testing
