// What a stage decodes and builds is charged to the model's one work budget: layers over the
// whole stage (each time one is read), the nodes of its composition as they are made, and the
// instances a point instancer places before any is made. Small allowances stand in for the standard
// ones, which need gigabytes to reach.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "import/usd/usd_scene_loader.h"
#include "platform/memory/work_budget_error.h"
#include "platform/scene/node.h"
#include "support/temporary_test_directory.h"
#include "support/usd_composition_bombs.h"
#include "support/usdc_mesh_file.h"

namespace orvanel::import::usd {
namespace {

using memory::WorkBudget;
using Measure = WorkBudget::Measure;

// Standard allowances but for `measure`, which gets `fixed` alone.
orvanel::import::SceneFileLoadOptions withAllowance(Measure measure, std::uint64_t fixed) {
  WorkBudget::Allowances allowances = WorkBudget::standardAllowances();
  allowances[static_cast<std::size_t>(measure)] = {fixed, 0, 0};
  orvanel::import::SceneFileLoadOptions options;
  options.budget = std::make_shared<WorkBudget>(0, "root.usda", allowances);
  return options;
}

Measure refusedMeasure(const std::filesystem::path& model,
                       const import::SceneFileLoadOptions& options) {
  try {
    loadUsdScene(model, options);
  } catch (const memory::WorkBudgetError& error) {
    return error.measure();
  }
  ADD_FAILURE() << "the stage loaded within its budget";
  return Measure::nodes;
}

TEST(UsdStageBudgetTest, LayersAreChargedOverTheWholeStageEachTimeOneIsRead) {
  // Three layers of 400 KB decoded each, one of them also read as part of a package: within a
  // megabyte each, beyond it together.
  testing::TemporaryTestDirectory folder;
  const std::vector<std::uint8_t> zeros = testing::writeUsdcZerosFile(100'000);
  const std::string layer(zeros.begin(), zeros.end());
  folder.writeFile("a.usdc", layer);
  folder.writeFile("b.usdc", layer);
  const std::filesystem::path root =
      folder.writeFile("root.usda", "#usda 1.0\n(\n    subLayers = [@a.usdc@, @b.usdc@]\n)\n");
  EXPECT_NO_THROW(loadUsdScene(root, withAllowance(Measure::decodedBytes, 1 << 20)));

  folder.writeFile("c.usdc", layer);
  folder.writeFile("root.usda",
                   "#usda 1.0\n(\n    subLayers = [@a.usdc@, @b.usdc@, @c.usdc@]\n)\n");
  EXPECT_EQ(refusedMeasure(root, withAllowance(Measure::decodedBytes, 1 << 20)),
            Measure::decodedBytes);
}

TEST(UsdStageBudgetTest, AnInstancerIsRefusedBeforeItPlacesAnyInstance) {
  testing::TemporaryTestDirectory folder;
  std::string positions;
  std::string indices;
  for (int i = 0; i < 50; ++i) {
    positions += (i == 0 ? "(" : ", (") + std::to_string(i) + ", 0, 0)";
    indices += i == 0 ? "0" : ", 0";
  }
  const std::filesystem::path model =
      folder.writeFile("root.usda",
                       "#usda 1.0\ndef PointInstancer \"Field\" {\n"
                       "    rel prototypes = </Field/Box>\n    point3f[] positions = [" +
                           positions + "]\n    int[] protoIndices = [" + indices +
                           "]\n    def Cube \"Box\" {}\n}\n");
  EXPECT_NO_THROW(loadUsdScene(model, withAllowance(Measure::instances, 50)));
  EXPECT_EQ(refusedMeasure(model, withAllowance(Measure::instances, 49)), Measure::instances);
}

struct DoublingCase {
  const char* label;
  // Writes a stage whose namespace doubles at each of `levels` levels; answers its root layer.
  std::function<std::filesystem::path(testing::TemporaryTestDirectory&, int levels)> write;
};

void PrintTo(const DoublingCase& c, std::ostream* out) {
  *out << c.label;
}

class UsdDoublingCompositionTest : public ::testing::TestWithParam<DoublingCase> {};

TEST_P(UsdDoublingCompositionTest, IsRefusedOnceItsCompositionPassesTheBudget) {
  const auto options = withAllowance(Measure::compositionNodes, 20'000);
  {
    testing::TemporaryTestDirectory folder;
    const import::SceneFileLoad load = loadUsdScene(GetParam().write(folder, 5), options);
    EXPECT_EQ(load.scene->rootNode()
                  ->childNodes([](const sg::Node& node) { return node.name() == "Tri"; })
                  .size(),
              16u);
  }
  testing::TemporaryTestDirectory folder;
  const std::filesystem::path model = GetParam().write(folder, 24);
  try {
    loadUsdScene(model, options);
    ADD_FAILURE() << "the stage loaded within its budget";
  } catch (const memory::WorkBudgetError& error) {
    EXPECT_EQ(error.measure(), Measure::compositionNodes);
    EXPECT_EQ(error.description(),
              "root.usda could not be loaded: its composition is too large (more than 20000 "
              "composition nodes).");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stages, UsdDoublingCompositionTest,
    ::testing::Values(DoublingCase{"layers_each_referencing_the_next_twice",
                                   [](testing::TemporaryTestDirectory& folder, int levels) {
                                     for (const auto& [name, text] :
                                          testing::doublingUsdLayers("root.usda", levels)) {
                                       folder.writeFile(name, text);
                                     }
                                     return folder.path() / "root.usda";
                                   }},
                      DoublingCase{"nested_variants",
                                   [](testing::TemporaryTestDirectory& folder, int levels) {
                                     return folder.writeFile(
                                         "root.usda", testing::nestedVariantUsdLayer(levels));
                                   }}),
    [](const ::testing::TestParamInfo<DoublingCase>& info) { return info.param.label; });

}  // namespace
}  // namespace orvanel::import::usd
