#pragma once

#include <cstdint>
#include <string>

#include "platform/error/error.h"
#include "platform/memory/work_budget.h"

namespace orvanel::memory {

/// A load that would pass one of its work budget's limits. The description names the model,
/// the measure and the limit, as "<file> could not be loaded: it has more than 250000 nodes,
/// the most a model of its size may have." (a renderer's: "The model could not be drawn: its
/// picture would cover more than …"). Readers let it pass unchanged: it is never a reason
/// to leave a part of the model out.
class WorkBudgetError : public Error {
 public:
  WorkBudgetError(const std::string& modelName, WorkBudget::Measure measure, std::uint64_t limit);

  WorkBudget::Measure measure() const { return measure_; }
  std::uint64_t limit() const { return limit_; }

 private:
  WorkBudget::Measure measure_;
  std::uint64_t limit_;
};

}  // namespace orvanel::memory
