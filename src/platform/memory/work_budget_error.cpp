/*
 * Builds the message of a work budget error from the model's name, the measure whose limit was
 * passed and that limit, and keeps the measure and limit on the error so callers can read them
 * back. The helper `describe` picks one sentence per measure. Every measure but `coveredPixels`
 * ends up in a "could not be loaded" sentence. `coveredPixels` returns its own "could not be
 * drawn" sentence instead.
 */
#include "platform/memory/work_budget_error.h"

namespace orvanel::memory {
namespace {

std::string describe(const std::string& modelName, WorkBudget::Measure measure,
                     std::uint64_t limit) {
  // Counts are printed in full; only the two byte measures print `limit >> 20` instead.
  const std::string count = std::to_string(limit);
  std::string what;
  switch (measure) {
    case WorkBudget::Measure::nodes:
      what = "it has more than " + count + " nodes, the most a model of its size may have";
      break;
    case WorkBudget::Measure::elements:
      what =
          "it has more than " + count + " geometry elements, the most a model of its size may have";
      break;
    case WorkBudget::Measure::instances:
      what = "it places more than " + count + " instances, the most a model of its size may place";
      break;
    case WorkBudget::Measure::triangles:
      what = "it draws more than " + count + " triangles, the most a model of its size may draw";
      break;
    // The shift truncates to whole MiB: a limit of 3670016 bytes (3.5 MiB) prints as "more than 3
    // MiB".
    case WorkBudget::Measure::decodedBytes:
      what = "its layers decode to more than " + std::to_string(limit >> 20) +
             " MiB, the most a model of its size may use";
      break;
    case WorkBudget::Measure::imageBytes:
      what = "its images decode to more than " + std::to_string(limit >> 20) +
             " MiB, the most a model of its size may use";
      break;
    case WorkBudget::Measure::compositionNodes:
      what = "its composition is too large (more than " + count + " composition nodes)";
      break;
    case WorkBudget::Measure::imageDecodeWork:
      what = "its images would take more than " + count +
             " pixels of decoding, the most a model of its size may decode";
      break;
    // Returns directly, so this case never reaches the "could not be loaded" sentence at the end.
    case WorkBudget::Measure::coveredPixels:
      // A frame is refused before it is drawn, not when the model is read.
      return (modelName.empty() ? std::string("The model") : modelName) +
             " could not be drawn: its picture would cover more than " + count +
             " pixels, counting each surface drawn over another, the most a picture of its size "
             "may cover.";
  }
  // An empty model name is replaced by "The model", so the sentence always has a subject.
  return (modelName.empty() ? std::string("The model") : modelName) +
         " could not be loaded: " + what + ".";
}

}  // namespace

// The description is built once, before the base `Error` is constructed. Measure and limit are
// kept alongside it for code that reacts to the error without parsing its text.
WorkBudgetError::WorkBudgetError(const std::string& modelName, WorkBudget::Measure measure,
                                 std::uint64_t limit)
    : Error(describe(modelName, measure, limit)), measure_(measure), limit_(limit) {}

}  // namespace orvanel::memory
