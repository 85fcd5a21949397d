// The OBJ reader parses a file's text in blocks of whole lines and applies each block's records
// in file order. Whatever the block size, the scene must be the same to the bit, and a file must
// be handed to the general importer, or stopped by the work budget, exactly where reading line
// by line would do it; a line continued by a backslash is never cut by a block's end.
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

namespace orvanel::import::obj {
namespace {

using import::assimp::AssimpLoadOptions;
using import::assimp::loadAssimpScene;

namespace fs = std::filesystem;
using Measure = memory::WorkBudget::Measure;

// Block sizes that put block borders inside every kind of line: blocks of one line, and blocks
// of a few lines. A block is cut only where the text goes on for longer than the longest line
// the reader takes (16 KiB, continuations included) after it, so the test files are longer.
const std::size_t kSmallBlocks[] = {1, 64, 200};

std::optional<import::SceneFileLoad> read(const fs::path& file,
                                          std::optional<std::size_t> blockBytes) {
  memory::WorkBudget budget = memory::WorkBudget::forModelFile(file);
  return blockBytes ? tryLoadObjScene(file, budget, *blockBytes) : tryLoadObjScene(file, budget);
}

// Objects and groups of quadrilaterals and triangles over a shared grid of positions, with
// material switches, texture coordinates (some not numbers), negative indices, CRLF lines, lines
// continued by a backslash (LF and CRLF, a comment continued over a statement), and a last line
// without a line break.
std::string modelText() {
  std::string text = "# grid \\\r\nv 9 9 9\r\nmtllib grid.mtl\n";
  const int side = 24;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      text += "v " + std::to_string(x) + " " + std::to_string(y) + (y % 3 == 2 ? " \\\n" : " ") +
              std::to_string((x * y) % 3) + ".25" + (x % 2 ? "\r\n" : "\n");
      text += "vt " + std::string(x == 3 ? "nan" : std::to_string(x) + ".5") + " 0." +
              std::to_string(y) + "\n";
    }
  }
  text += "vn 0 0 1\nvn 0 0.6 0.8\r\n";
  for (int row = 0; row + 1 < side; ++row) {
    text += row % 2 ? "o strip" + std::to_string(row / 2) + "\n"
                    : "g ba\\\r\nnd" + std::to_string(row) + "\n";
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
        text += "f\t" + corner(a, normal) + corner(b, normal) + (x % 8 == 3 ? "\\\n" : "") +
                corner(c, normal) + corner(d, -3 + normal) + (x % 4 == 1 ? "\r\n" : "\n");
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
  for (int i = 0; i < 1000; ++i) {
    text += "v " + std::to_string(i) + " " + std::to_string(i % 7) + " 0.5 0." +
            std::to_string(i % 10) + " 1 0\nvn 0 0 1\n";
  }
  return text;
}

TEST(ObjBlockReadingTest, EveryBlockSizeGivesTheSameScene) {
  const testing::TemporaryTestDirectory folder;
  const fs::path model = folder.writeFile("grid.obj", modelText());
  const std::optional<import::SceneFileLoad> whole = read(model, std::nullopt);
  ASSERT_TRUE(whole.has_value());
  orvanel::import::assimp::AssimpLoadOptions options;
  options.joinBitIdenticalVerticesOnly = true;
  options.readModelFileOnly = true;
  ASSERT_EQ(testing::sceneTreeDifference(*import::assimp::loadAssimpScene(model, options).scene,
                                         *whole->scene),
            "");
  const fs::path cloud = folder.writeFile("cloud.obj", pointCloudText());
  const std::optional<import::SceneFileLoad> wholeCloud = read(cloud, std::nullopt);
  ASSERT_TRUE(wholeCloud.has_value());
  // Every block size up to a few lines, so that some block would end at each line break.
  for (std::size_t blockBytes = 1; blockBytes <= 200; ++blockBytes) {
    SCOPED_TRACE("blocks of " + std::to_string(blockBytes) + " bytes");
    const std::optional<import::SceneFileLoad> divided = read(model, blockBytes);
    ASSERT_TRUE(divided.has_value());
    EXPECT_EQ(testing::sceneTreeDifference(*whole->scene, *divided->scene), "");
    const std::optional<import::SceneFileLoad> dividedCloud = read(cloud, blockBytes);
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
                std::optional<std::size_t> blockBytes) {
  memory::WorkBudget::Allowances allowances{};
  for (memory::WorkBudget::Allowance& allowance : allowances) {
    allowance.fixed = 1000;
  }
  allowances[static_cast<std::size_t>(Measure::nodes)].fixed = answerCase.nodes;
  allowances[static_cast<std::size_t>(Measure::triangles)].fixed = answerCase.triangles;
  memory::WorkBudget budget(0, "model.obj", allowances);
  try {
    const bool read = blockBytes ? tryLoadObjScene(file, budget, *blockBytes).has_value()
                                 : tryLoadObjScene(file, budget).has_value();
    return read ? Answer::read : Answer::refused;
  } catch (const memory::WorkBudgetError& error) {
    return error.measure() == Measure::nodes ? Answer::nodeLimit : Answer::triangleLimit;
  }
}

TEST(ObjBlockReadingTest, RefusalsAndBudgetLimitsComeWhereTheLinesPutThem) {
  const std::string comment4000 = "#" + std::string(3999, '-');
  // Comments of 4000 and 4001 characters made of one-character lines continued one by one.
  std::string continued4000 = "#";
  for (int i = 0; i < 3999; ++i) {
    continued4000 += "\\\r\n-";
  }
  const AnswerCase cases[] = {
      {"a line the importer must read, in a later block",
       kVertices + objects(40) + "l 1 2\n" + objects(1), Answer::refused},
      {"a node limit met before a line the importer must read", kVertices + objects(40) + "l 1 2\n",
       Answer::nodeLimit, 10},
      {"a line the importer must read before the node limit",
       kVertices + objects(5) + "l 1 2\n" + objects(40), Answer::refused, 10},
      {"the triangle limit, counted at the end, after a refusal",
       kVertices + objects(40) + "l 1 2\n", Answer::refused, 1000, 5},
      {"the triangle limit", kVertices + objects(40), Answer::triangleLimit, 1000, 5},
      {"colours on some vertices only, blocks apart", pointCloudText() + kVertices + objects(3),
       Answer::read},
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
      {"a line continued over many blocks, as long as the importer reads",
       kVertices + objects(10) + continued4000 + "\n" + objects(10), Answer::read},
      {"a line continued over many blocks, longer than the importer reads",
       kVertices + objects(10) + continued4000 + "\\\n-\n" + objects(10), Answer::refused},
      {"a continuation followed by an empty line",
       kVertices + objects(10) + "# note \\\n\n" + objects(10), Answer::refused},
      {"a line longer than the importer reads, without a break at the end",
       kVertices + objects(10) + comment4000 + "-", Answer::refused},
  };
  // Comments after the lines of a case, so that the lines are read in blocks.
  std::string trailer;
  while (trailer.size() < (std::size_t{20} << 10)) {
    trailer += "# " + std::string(98, '.') + "\n";
  }
  const testing::TemporaryTestDirectory folder;
  for (const AnswerCase& answerCase : cases) {
    SCOPED_TRACE(answerCase.name);
    const bool ended = answerCase.text.back() == '\n';
    const fs::path file =
        folder.writeFile("model.obj", ended ? answerCase.text + trailer : answerCase.text);
    EXPECT_EQ(answerOf(file, answerCase, std::nullopt), answerCase.answer);
    for (const std::size_t blockBytes : kSmallBlocks) {
      SCOPED_TRACE(blockBytes);
      EXPECT_EQ(answerOf(file, answerCase, blockBytes), answerCase.answer);
    }
  }
}

// A last line that no line break ends (none at all, or one a backslash continues) is read like
// any other, also in a file larger than the general importer's read block (which drops it).
TEST(ObjBlockReadingTest, ALastLineNoBreakEndsIsReadInAFileOfAnySize) {
  std::string text = kVertices + objects(3);
  const std::string padding = "# " + std::string(1021, 'x') + "\n";
  while (text.size() <= std::size_t{4096} * 4096) {
    text += padding;
  }
  const std::string lastObject = "o end\nf 1//1 2//1 3//1";
  struct Case {
    const char* name;
    std::string end;
  };
  const Case cases[] = {
      {"a face without a line break", lastObject},
      {"a face continued to the end of the file", lastObject + "\\\n"},
      {"a face with its line break", lastObject + "\n"},
      {"a comment continued to the end of the file", lastObject + "\n# end \\"},
  };
  const testing::TemporaryTestDirectory folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = folder.writeFile("model.obj", text + c.end);
    for (const std::optional<std::size_t> blockBytes :
         {std::optional<std::size_t>(), std::optional<std::size_t>(std::size_t{1} << 16)}) {
      const std::optional<import::SceneFileLoad> load = read(file, blockBytes);
      ASSERT_TRUE(load.has_value());
      const auto& nodes = load->scene->rootNode()->children();
      ASSERT_EQ(nodes.size(), 4u);
      ASSERT_TRUE(nodes.back()->geometry());
      EXPECT_EQ(nodes.back()->geometry()->elements().at(0)->indexCount(), 3u);
    }
  }
}

}  // namespace
}  // namespace orvanel::import::obj
