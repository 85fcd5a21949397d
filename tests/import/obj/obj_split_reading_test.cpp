// The OBJ reader parses a file's text in blocks cut into slices on several threads and applies
// the records in file order. However the text is divided, the scene must be the same to the
// bit, and a file must be handed to the general importer, or stopped by the work budget, exactly
// where one thread reading line by line would do it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "import/assimp/assimp_scene_loader.h"
#include "import/obj/obj_scene_loader.h"
#include "platform/memory/work_budget.h"
#include "platform/memory/work_budget_error.h"
#include "support/scene_tree_comparison.h"
#include "support/temporary_test_directory.h"

namespace orvanel::loaders {
namespace {

namespace fs = std::filesystem;
using detail::ObjReadSplit;
using Measure = memory::WorkBudget::Measure;

// Divisions that put block and slice borders inside every kind of line: blocks of one line,
// blocks of a few lines cut into three slices, and more slices than a block has lines.
const ObjReadSplit kSmallSplits[] = {{1, 2}, {64, 3}, {200, 8}};

std::optional<SceneFileLoad> read(const fs::path& file, const std::optional<ObjReadSplit>& split) {
  memory::WorkBudget budget = memory::WorkBudget::forModelFile(file);
  return tryLoadObjScene(file, budget, split);
}

// Objects and groups of quadrilaterals and triangles over a shared grid of positions, with
// material switches, texture coordinates (some not numbers), negative indices, CRLF lines, and
// a last line without a line break.
std::string modelText() {
  std::string text = "# grid\r\nmtllib grid.mtl\n";
  const int side = 6;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      text += "v " + std::to_string(x) + " " + std::to_string(y) + " " +
              std::to_string((x * y) % 3) + ".25" + (x % 2 ? "\r\n" : "\n");
      text += "vt " + std::string(x == 3 ? "nan" : std::to_string(x) + ".5") + " 0." +
              std::to_string(y) + "\n";
    }
  }
  text += "vn 0 0 1\nvn 0 0.6 0.8\r\n";
  for (int row = 0; row + 1 < side; ++row) {
    text += row % 2 ? "o strip" + std::to_string(row / 2) + "\n"
                    : "g band" + std::to_string(row) + "\n";
    text += "usemtl m" + std::to_string(row % 3) + "\ns " + std::to_string(row) + "\n";
    // Rows of objects have texture coordinates, rows of groups none.
    const bool withTexcoords = row % 2 == 1;
    const auto corner = [&](int position, int normal) {
      const std::string p = std::to_string(position);
      return p + "/" + (withTexcoords ? p : "") + "/" + std::to_string(normal) + " ";
    };
    for (int x = 0; x + 1 < side; ++x) {
      const int a = row * side + x + 1, b = a + 1, c = a + side + 1, d = a + side;
      const int normal = x % 2 + 1;
      if (x % 2 == 0) {
        // Counted back from the end of what was read so far.
        const int positions = side * side;
        text += "f " + corner(a - positions - 1, -3 + normal) + corner(b, normal) +
                corner(c - positions - 1, normal) + "\n";
      } else {
        text += "f\t" + corner(a, normal) + corner(b, normal) + corner(c, normal) +
                corner(d, -3 + normal) + (x % 4 == 1 ? "\r\n" : "\n");
      }
    }
    if (row == 2) {
      text += "usemtl m0\n";
    }
  }
  return text + "o last\nf 1//1 2//1 8//1";
}

// Vertices with colours and one normal each: a point cloud.
std::string pointCloudText() {
  std::string text;
  for (int i = 0; i < 150; ++i) {
    text += "v " + std::to_string(i) + " " + std::to_string(i % 7) + " 0.5 0." +
            std::to_string(i % 10) + " 1 0\nvn 0 0 1\n";
  }
  return text;
}

TEST(ObjSplitReadingTest, EveryDivisionOfTheTextGivesTheSameScene) {
  const testing::TemporaryTestDirectory folder;
  const fs::path model = folder.writeFile("grid.obj", modelText());
  const std::optional<SceneFileLoad> whole = read(model, std::nullopt);
  ASSERT_TRUE(whole.has_value());
  AssimpLoadOptions options;
  options.joinBitIdenticalVerticesOnly = true;
  options.readModelFileOnly = true;
  ASSERT_EQ(testing::sceneTreeDifference(*loadAssimpScene(model, options).scene, *whole->scene),
            "");
  const fs::path cloud = folder.writeFile("cloud.obj", pointCloudText());
  const std::optional<SceneFileLoad> wholeCloud = read(cloud, std::nullopt);
  ASSERT_TRUE(wholeCloud.has_value());
  for (const ObjReadSplit& split : kSmallSplits) {
    SCOPED_TRACE("blocks of " + std::to_string(split.blockBytes) + " bytes, " +
                 std::to_string(split.workers) + " slices");
    const std::optional<SceneFileLoad> divided = read(model, split);
    ASSERT_TRUE(divided.has_value());
    EXPECT_EQ(testing::sceneTreeDifference(*whole->scene, *divided->scene), "");
    const std::optional<SceneFileLoad> dividedCloud = read(cloud, split);
    ASSERT_TRUE(dividedCloud.has_value());
    EXPECT_EQ(testing::sceneTreeDifference(*wholeCloud->scene, *dividedCloud->scene), "");
  }
}

enum class Answer { read, refused, nodeLimit, triangleLimit };

struct AnswerCase {
  const char* name;
  std::string text;
  Answer answer;
  // The budget's fixed allowances of nodes and triangles (the file's bytes add nothing).
  std::uint64_t nodes = 1000;
  std::uint64_t triangles = 1000;
};

// `count` objects of one triangle each over the three vertices at the top.
std::string objects(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "o part" + std::to_string(i) + "\nf 1//1 2//1 3//1\n";
  }
  return text;
}

const std::string kVertices = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\n";

Answer answerOf(const fs::path& file, const AnswerCase& answerCase,
                const std::optional<ObjReadSplit>& split) {
  memory::WorkBudget::Allowances allowances{};
  for (memory::WorkBudget::Allowance& allowance : allowances) {
    allowance.fixed = 1000;
  }
  allowances[static_cast<std::size_t>(Measure::nodes)].fixed = answerCase.nodes;
  allowances[static_cast<std::size_t>(Measure::triangles)].fixed = answerCase.triangles;
  memory::WorkBudget budget(0, "model.obj", allowances);
  try {
    return tryLoadObjScene(file, budget, split) ? Answer::read : Answer::refused;
  } catch (const memory::WorkBudgetError& error) {
    return error.measure() == Measure::nodes ? Answer::nodeLimit : Answer::triangleLimit;
  }
}

TEST(ObjSplitReadingTest, RefusalsAndBudgetLimitsComeWhereTheLinesPutThem) {
  const std::string comment4000 = "#" + std::string(3999, '-');
  const AnswerCase cases[] = {
      {"a line the importer must read, in the last slice of a later block",
       kVertices + objects(40) + "l 1 2\n" + objects(1), Answer::refused},
      {"a node limit met before a line the importer must read", kVertices + objects(40) + "l 1 2\n",
       Answer::nodeLimit, 10},
      {"a line the importer must read before the node limit",
       kVertices + objects(5) + "p 1\n" + objects(40), Answer::refused, 10},
      {"the triangle limit, counted at the end, after a refusal",
       kVertices + objects(40) + "v 0 0 0 1 0 0\n", Answer::refused, 1000, 5},
      {"the triangle limit", kVertices + objects(40), Answer::triangleLimit, 1000, 5},
      {"colours on some vertices only, slices apart", pointCloudText() + kVertices,
       Answer::refused},
      {"an index beyond what was read yet", kVertices + objects(30) + "f 1//1 2//1 4//1\n",
       Answer::refused},
      {"a byte-order mark", "\xEF\xBB\xBF# made by hand\n" + kVertices + objects(20),
       Answer::refused},
      {"a line as long as the importer reads, CRLF",
       kVertices + objects(10) + comment4000 + "\r\n" + objects(10), Answer::read},
      {"a line longer than the importer reads",
       kVertices + objects(10) + comment4000 + "-\n" + objects(10), Answer::refused},
      {"a line longer than the read buffer",
       kVertices + objects(10) + "#" + std::string(std::size_t{3} << 19, '-') + "\n" + objects(10),
       Answer::refused},
      {"a line longer than the importer reads, without a break at the end",
       kVertices + objects(10) + comment4000 + "-", Answer::refused},
  };
  const testing::TemporaryTestDirectory folder;
  for (const AnswerCase& answerCase : cases) {
    SCOPED_TRACE(answerCase.name);
    const fs::path file = folder.writeFile("model.obj", answerCase.text);
    EXPECT_EQ(answerOf(file, answerCase, std::nullopt), answerCase.answer);
    for (const ObjReadSplit& split : kSmallSplits) {
      SCOPED_TRACE(split.blockBytes);
      EXPECT_EQ(answerOf(file, answerCase, split), answerCase.answer);
    }
  }
}

// The importer drops the last line of a file larger than its read block when it has no line
// break; ours then leaves the file to it.
TEST(ObjSplitReadingTest, ALastLineWithoutBreakInAFileOverTheImportersBlockIsRefused) {
  std::string text = kVertices + objects(3);
  const std::string padding = "# " + std::string(1021, 'x') + "\n";
  while (text.size() <= std::size_t{4096} * 4096) {
    text += padding;
  }
  const std::string lastLine = "o end\nf 1//1 2//1 3//1";
  const testing::TemporaryTestDirectory folder;
  const fs::path cut = folder.writeFile("cut.obj", text + lastLine);
  const fs::path ended = folder.writeFile("ended.obj", text + lastLine + "\n");
  for (const std::optional<ObjReadSplit>& split :
       {std::optional<ObjReadSplit>(), std::optional<ObjReadSplit>({std::size_t{1} << 16, 3})}) {
    EXPECT_FALSE(read(cut, split).has_value());
    const std::optional<SceneFileLoad> load = read(ended, split);
    ASSERT_TRUE(load.has_value());
    EXPECT_EQ(load->scene->rootNode()->children().size(), 4u);
  }
}

}  // namespace
}  // namespace orvanel::loaders
