/*
 * Loads a model under the standard allowances, with one measure capped at an exact limit, and
 * reports how the load ends. refusalAt runs one load and returns the budget error's sentence.
 * expectReaderCharges runs it at the claimed charge, where the load must succeed, and one below,
 * where it must refuse.
 */
#include "reader_budget_probe.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/error/error.h"
#include "platform/memory/work_budget_error.h"
#include "support/temporary_test_directory.h"
#include "types/model_format.h"

namespace orvanel::testing {
namespace {

// The reader's budget error at `limit`, nothing when the model loads. Any other error fails
// the test.
std::optional<std::string> refusalAt(import::ReadFunction loader,
                                     const std::filesystem::path& model,
                                     memory::WorkBudget::Measure measure, std::uint64_t limit) {
  memory::WorkBudget::Allowances allowances = memory::WorkBudget::standardAllowances();
  // Only this measure's entry is replaced, so the other measures keep their standard allowances
  // and cannot refuse first.
  allowances[static_cast<std::size_t>(measure)] = {limit, 0, 0};
  orvanel::import::ModelLoadRequest request;
  request.modelPath = model;
  // The extension without its dot names the format: "nodes.dae" gives "dae". An unknown extension
  // records a failure, and the load still runs as OBJ.
  const std::optional<ModelFormat> format =
      modelFormatFromRawValue(model.extension().string().substr(1));
  EXPECT_TRUE(format) << model;
  request.format = format.value_or(ModelFormat::obj);
  // The budget carries the file name, which begins every refusal sentence.
  request.budget = std::make_shared<memory::WorkBudget>(0, model.filename().string(), allowances);
  try {
    loader(request);
  } catch (const memory::WorkBudgetError& error) {
    EXPECT_EQ(error.measure(), measure) << error.description();
    return error.description();
  } catch (const Error& error) {
    ADD_FAILURE() << "the load failed otherwise: " << error.description();
  }
  // Reached both when the model loads and when it fails in another way; the second case has
  // already been recorded as a failure.
  return std::nullopt;
}

}  // namespace

void expectReaderCharges(import::ReadFunction loader, const std::vector<ReaderBudgetCase>& cases) {
  for (const ReaderBudgetCase& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryTestDirectory folder;
    const std::filesystem::path model = folder.writeFile(c.fileName, c.bytes);
    for (const auto& [name, bytes] : c.otherFiles) {
      folder.writeFile(name, bytes);
    }
    const std::optional<std::string> atCharge = refusalAt(loader, model, c.measure, c.charged);
    // gtest streams the message only when the assertion fails, which is exactly when atCharge
    // holds a sentence.
    EXPECT_FALSE(atCharge) << "refused at a limit of " << c.charged << ": " << *atCharge;
    // Checked before subtracting, because with a charge of 0, charged − 1 would wrap to the
    // largest uint64_t.
    ASSERT_GT(c.charged, 0u);
    EXPECT_EQ(refusalAt(loader, model, c.measure, c.charged - 1), c.refusal)
        << "at a limit of " << c.charged - 1;
  }
}

}  // namespace orvanel::testing
