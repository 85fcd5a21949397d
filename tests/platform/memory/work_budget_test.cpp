/*
 * Tests WorkBudget, which counts work for several measures against limits. Most limits are derived
 * from the model's byte size. Each allowance is a triple: a fixed amount, one more unit per that
 * many bytes (0 for none), and that many units per byte. charge adds to a running total and throws
 * WorkBudgetError once the limit would be passed, while checkTotal compares a count without
 * keeping it. Covered pixels are limited by frame pixels instead of model bytes, and files reached
 * under several names are counted once.
 */
#include "platform/memory/work_budget.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/memory/work_budget_error.h"
#include "support/temporary_test_directory.h"

namespace orvanel::memory {
namespace {

using Measure = WorkBudget::Measure;

TEST(WorkBudgetTest, EachLimitIsAFixedAllowancePlusAShareOfTheModelsBytes) {
  const WorkBudget::Allowances allowances = {{
      {10, 4, 0},   // nodes: one more per 4 bytes
      {5, 0, 0},    // elements: fixed
      {0, 1, 0},    // instances: one per byte
      {0, 0, 3},    // triangles: three per byte
      {100, 0, 2},  // decoded bytes
  }};
  // With 40 bytes: nodes are 10 + 40/4 = 20, instances are 40/1 = 40, triangles are 40 × 3 = 120,
  // and decoded bytes are 100 + 40 × 2 = 180.
  WorkBudget budget(40, "model.usda", allowances);
  EXPECT_EQ(budget.limit(Measure::nodes), 20u);
  EXPECT_EQ(budget.limit(Measure::elements), 5u);
  EXPECT_EQ(budget.limit(Measure::instances), 40u);
  EXPECT_EQ(budget.limit(Measure::triangles), 120u);
  EXPECT_EQ(budget.limit(Measure::decodedBytes), 180u);

  budget.charge(Measure::nodes, 15);
  budget.charge(Measure::nodes, 5);
  // 15 + 5 reaches the limit of 20 exactly, which is allowed. One more throws, and used() stays
  // 20, so a refused charge is not recorded.
  try {
    budget.charge(Measure::nodes, 1);
    FAIL() << "the 21st node was allowed";
  } catch (const WorkBudgetError& error) {
    EXPECT_EQ(error.measure(), Measure::nodes);
    EXPECT_EQ(error.description(),
              "model.usda could not be loaded: it has more than 20 nodes, the most a model of its "
              "size may have.");
  }
  EXPECT_EQ(budget.used(Measure::nodes), 20u);

  // A total counted afresh is checked, not added.
  budget.checkTotal(Measure::elements, 5);
  EXPECT_THROW(budget.checkTotal(Measure::elements, 6), WorkBudgetError);
  EXPECT_EQ(budget.used(Measure::elements), 0u);

  // Huge counts and sizes saturate instead of wrapping around.
  WorkBudget huge(UINT64_MAX, "", allowances);
  // 2^64 − 1 bytes times 3 saturates at the maximum instead of wrapping to a small limit.
  EXPECT_EQ(huge.limit(Measure::triangles), UINT64_MAX);
  // A zero-byte model still has the fixed 5 elements. Charging 2^64 − 1 throws rather than
  // wrapping the sum.
  EXPECT_THROW(WorkBudget(0, "", allowances).charge(Measure::elements, UINT64_MAX),
               WorkBudgetError);
}

TEST(WorkBudgetTest, EverySentenceNamesTheModelTheMeasureAndTheLimit) {
  const struct {
    Measure measure;
    const char* description;
  } cases[] = {
      {Measure::elements,
       "m.gltf could not be loaded: it has more than 7 geometry elements, the most a model of its "
       "size may have."},
      {Measure::instances,
       "m.gltf could not be loaded: it places more than 7 instances, the most a model of its size "
       "may place."},
      {Measure::triangles,
       "m.gltf could not be loaded: it draws more than 7 triangles, the most a model of its size "
       "may draw."},
      {Measure::decodedBytes,
       "m.gltf could not be loaded: its layers decode to more than 3 MiB, the most a model of its "
       "size may use."},
  };
  for (const auto& c : cases) {
    // A decoded-bytes limit is written in MiB: 3 << 20 = 3145728 bytes reads as 3 MiB. An empty
    // model name falls back to "The model".
    const std::uint64_t limit = c.measure == Measure::decodedBytes ? (std::uint64_t{3} << 20) : 7;
    EXPECT_EQ(WorkBudgetError("m.gltf", c.measure, limit).description(), c.description);
  }
  EXPECT_EQ(WorkBudgetError("", Measure::nodes, 1).description(),
            "The model could not be loaded: it has more than 1 nodes, the most a model of its size "
            "may have.");
}

// A renderer's frames share one allowance of covered pixels that grows with each frame's pixels,
// not with the model's bytes: a heavy frame may use what lighter ones before it left.
TEST(WorkBudgetTest, CoveredPixelsAreAllowedByTheFramesPixels) {
  WorkBudget::Allowances allowances{};
  // For covered pixels the triple gives 100 plus 4 per frame pixel. The million model bytes add
  // nothing, so the limit starts at 100.
  allowances[static_cast<std::size_t>(Measure::coveredPixels)] = {100, 0, 4};
  WorkBudget budget(1'000'000, "", allowances);
  EXPECT_EQ(budget.limit(Measure::coveredPixels), 100u);
  budget.addFramePixels(50);
  budget.charge(Measure::coveredPixels, 60);
  budget.addFramePixels(50);
  // After 100 frame pixels the limit is 100 + 4 × 100 = 500. Charges of 60 and 440 reach it
  // exactly, so the next pixel throws, and the message says "drawn" rather than "loaded".
  EXPECT_EQ(budget.limit(Measure::coveredPixels), 500u);
  budget.charge(Measure::coveredPixels, 440);
  try {
    budget.charge(Measure::coveredPixels, 1);
    FAIL() << "a pixel past the limit was allowed";
  } catch (const WorkBudgetError& error) {
    EXPECT_EQ(error.description(),
              "The model could not be drawn: its picture would cover more than 500 pixels, "
              "counting each surface drawn over another, the most a picture of its size may "
              "cover.");
  }
}

TEST(WorkBudgetTest, EachFileCountsOnceHoweverOftenItIsNamed) {
  testing::TemporaryTestDirectory folder;
  const std::filesystem::path path = folder.path() / "layer.usda";
  std::ofstream(path) << std::string(1000, 'x');
  // The hard link is the same file under a second name.
  std::filesystem::create_hard_link(path, folder.path() / "same.usda");

  WorkBudget budget = WorkBudget::forModelFile(path);
  EXPECT_EQ(budget.modelName(), "layer.usda");
  EXPECT_EQ(budget.modelBytes(), 1000u);
  const int fd = ::open((folder.path() / "same.usda").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // The file is added once by descriptor and once by path, and both times it is the file already
  // counted, so modelBytes stays 1000. A missing path adds nothing. addModelBytes adds raw bytes:
  // 1000 + 24 = 1024.
  budget.addFile(fd);
  ::close(fd);
  budget.addFile(path);
  EXPECT_EQ(budget.modelBytes(), 1000u);
  budget.addFile(folder.path() / "missing.usda");
  budget.addModelBytes(24);
  EXPECT_EQ(budget.modelBytes(), 1024u);
}

}  // namespace
}  // namespace orvanel::memory
