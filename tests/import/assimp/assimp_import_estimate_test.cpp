// What Assimp would build of an OBJ or DAE file is estimated from the file before Assimp runs:
// the estimate counts what the converted scene is charged (never more), and a file past a limit
// of its budget, or nested too deep for Assimp's recursion, is refused without Assimp reading it.
#include "import/assimp/assimp_import_estimate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "import/assimp/assimp_load_error.h"
#include "import/assimp/assimp_reader.h"
#include "import/assimp/assimp_scene_loader.h"
#include "platform/memory/work_budget_error.h"
#include "support/collada_triangle_document.h"
#include "support/temporary_test_directory.h"
#include "types/model_format.h"

namespace orvanel::import::assimp {
namespace {

namespace fs = std::filesystem;
using Measure = memory::WorkBudget::Measure;

// The three measures the tests compare; equality and printing let one EXPECT_EQ compare and report
// a whole estimate.
struct Counts {
  std::uint64_t nodes = 0;
  std::uint64_t elements = 0;
  std::uint64_t triangles = 0;

  friend bool operator==(const Counts&, const Counts&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Counts& counts) {
    return out << counts.nodes << " nodes, " << counts.elements << " elements, " << counts.triangles
               << " triangles";
  }
};

// A budget whose only limits are the given numbers of nodes and elements.
std::shared_ptr<memory::WorkBudget> budgetOf(std::uint64_t nodes,
                                             std::uint64_t elements = 1'000'000) {
  memory::WorkBudget::Allowances allowances{};
  // Every limit starts at a billion, so only the two set below can be reached.
  for (memory::WorkBudget::Allowance& allowance : allowances) {
    allowance.fixed = 1'000'000'000;
  }
  allowances[static_cast<std::size_t>(Measure::nodes)].fixed = nodes;
  allowances[static_cast<std::size_t>(Measure::elements)].fixed = elements;
  return std::make_shared<memory::WorkBudget>(0, "model", allowances);
}

// Reads back what a budget has charged so far, after an estimate or a conversion.
Counts usedOf(const memory::WorkBudget& budget) {
  return {budget.used(Measure::nodes), budget.used(Measure::elements),
          budget.used(Measure::triangles)};
}

bool isObj(const fs::path& file) {
  return modelFormatForFile(file) == ModelFormat::obj;
}

// Charges only the estimate, against a budget too large to refuse, and reports what it charged;
// anything the format lookup does not call OBJ goes to the Collada estimator.
Counts estimated(const fs::path& file) {
  const auto budget = budgetOf(1'000'000'000);
  if (isObj(file)) {
    detail::chargeObjImportEstimate(file, *budget);
  } else {
    detail::chargeColladaImportEstimate(file, *budget);
  }
  return usedOf(*budget);
}

// What the converted scene is charged, when Assimp reads the file as the OBJ or DAE road does.
std::optional<Counts> converted(const fs::path& file) {
  // Returns nullopt when Assimp refuses the file, so callers can tell a file that does not load
  // from one whose charges differ.
  const auto budget = budgetOf(1'000'000'000);
  AssimpLoadOptions options;
  // OBJ files get the OBJ road's two settings; DAE files keep the defaults.
  options.joinBitIdenticalVerticesOnly = isObj(file);
  options.readModelFileOnly = isObj(file);
  options.budget = budget.get();
  try {
    loadAssimpScene(file, options);
  } catch (const AssimpLoadError&) {
    return std::nullopt;
  }
  return usedOf(*budget);
}

// Measure by measure, the estimate may fall short of the charge but never exceed it; above it, a
// file that loads would be refused in advance.
void expectWithin(const Counts& estimate, const Counts& charged) {
  EXPECT_LE(estimate.nodes, charged.nodes);
  EXPECT_LE(estimate.elements, charged.elements);
  EXPECT_LE(estimate.triangles, charged.triangles);
}

struct EstimateCase {
  const char* name;
  std::string text;
  Counts counts;
};

// Each case overwrites the same file name in one folder, then is checked twice: the estimate
// exactly against the expected counts, and against what Assimp's converted scene is charged.
void expectEstimates(const char* fileName, const std::vector<EstimateCase>& cases) {
  const testing::TemporaryTestDirectory folder;
  for (const EstimateCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = folder.writeFile(fileName, c.text);
    const Counts estimate = estimated(file);
    EXPECT_EQ(estimate, c.counts);
    const std::optional<Counts> charged = converted(file);
    ASSERT_TRUE(charged.has_value());
    expectWithin(estimate, *charged);
  }
}

// Five vertices, so faces of up to five corners index only existing vertices.
const std::string kVertices = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\n";

// Faces split into corners minus two triangles: 3, 4 and 5 corners give 1 + 2 + 3 = 6. In the
// continued case, a backslash joins the next line, so the continued comment swallows its face,
// "pa\rt" becomes one group, and the last face has four corners: 1 + 0 + 2 = 3.
TEST(AssimpImportEstimateTest, ObjStatementsCountAsTheImporterReadsThem) {
  expectEstimates(
      "model.obj",
      {
          {"faces of three, four and five corners",
           kVertices + "f 1 2 3\nf 1 2 3 4\nf 1 2 3 4 5\n",
           {1, 1, 6}},
          {"lines and points beside faces", kVertices + "f 1 2 3\nl 1 2 3\np 4 5\n", {1, 1, 5}},
          {"groups changing, objects named again",
           kVertices + "g a\nf 1 2 3\ng a\nf 1 2 3\ng b\nf 1 2 3\no a\nf 1 2 3\no c\nf 1 2 3\n"
                       "g a\nf 1 2 3\n",
           {4, 4, 6}},
          {"material switches between faces",
           kVertices + "usemtl a\nf 1 2 3\nusemtl a\nf 1 2 3\nusemtl b\nusemtl a\nf 1 2 3\n"
                       "usemtl b\nf 1 2 3\n",
           {1, 3, 4}},
          {"continued statements",
           kVertices + "f 1 2 \\\n3\n# note \\\nf 1 2 3\ng pa\\\nrt\nf 1 2 3 \\\r\n4\n",
           {2, 2, 3}},
      });
}

// A library node showing the triangle geometry, placed by the documents below through
// instance_node.
const std::string kLeaf = R"(<node id="leaf"><instance_geometry url="#tri"/></node>)";

// `copies` placements of the library node "leaf" below one scene node: 1 + copies nodes.
std::string placingLeaves(int copies, const std::string& indices = "0 1 2") {
  // Each placement adds one node under "top".
  std::string placed;
  for (int i = 0; i < copies; ++i) {
    placed += R"(<instance_node url="#leaf"/>)";
  }
  // `indices` lets a case pass a triangle list that does not fit.
  return testing::colladaTriangleDocument(kLeaf, "<node id=\"top\">" + placed + "</node>", indices);
}

// Placements multiply through nesting: "top" places "pair" three times and each "pair" places
// "leaf" twice, giving 1 + 3 + 6 = 10 nodes.
TEST(AssimpImportEstimateTest, ColladaNodesCountEachTimeTheyArePlaced) {
  expectEstimates(
      "model.dae",
      {
          {"nodes of the scene",
           testing::colladaTriangleDocument("", R"(<node id="a"><instance_geometry url="#tri"/>
<node id="b"><instance_geometry url="#tri"/></node></node><node id="c"/>)"),
           {3, 2, 3}},
          {"a library node placed three times", placingLeaves(3), {4, 2, 3}},
          {"instances of instances",
           testing::colladaTriangleDocument(
               kLeaf + R"(<node id="pair"><instance_node url="#leaf"/>
<instance_node url="#leaf"/></node>)",
               R"(<node id="top"><instance_node url="#pair"/><instance_node url="#pair"/>
<instance_node url="#pair"/></node>)"),
           {10, 2, 3}},
          {"a scene node placed by its name, and a name found nowhere",
           testing::colladaTriangleDocument(
               "", R"(<node id="a" name="first"><instance_geometry url="#tri"/></node>
<node id="b"><instance_node url="#first"/><instance_node url="#nowhere"/></node>)"),
           {3, 2, 3}},
      });
}

// Proof that a refusal comes before Assimp reads the file: the files end in a way Assimp refuses
// (an index of zero in an OBJ face, an index count that does not fit in a DAE); under the limit
// Assimp gives that reason, past it the budget gives its own.
TEST(AssimpImportEstimateTest, AFileOverItsBudgetIsRefusedBeforeAssimpReadsIt) {
  // Builds groups part0 up to part(groups - 1), one triangle each, then appends `last`.
  const auto objGroups = [](int groups, const std::string& last) {
    std::string text = kVertices;
    for (int i = 0; i < groups; ++i) {
      text += "g part" + std::to_string(i) + "\nf 1 2 3\n";
    }
    return text + last;
  };
  struct Case {
    const char* name;
    const char* file;
    std::string text;
    // Which of the three outcomes the read below must end in.
    enum { loads, assimpRefuses, overBudget } answer;
  };
  const Case cases[] = {
      {"OBJ groups as many as allowed", "model.obj", objGroups(10, ""), Case::loads},
      {"OBJ groups as many as allowed, a face Assimp refuses", "model.obj",
       objGroups(10, "f 0 1 2\n"), Case::assimpRefuses},
      {"OBJ groups one more than allowed, a face Assimp refuses", "model.obj",
       objGroups(11, "f 0 1 2\n"), Case::overBudget},
      {"DAE nodes as many as allowed", "model.dae", placingLeaves(9), Case::loads},
      {"DAE nodes as many as allowed, indices Assimp refuses", "model.dae", placingLeaves(9, "0 1"),
       Case::assimpRefuses},
      {"DAE nodes one more than allowed, indices Assimp refuses", "model.dae",
       placingLeaves(10, "0 1"), Case::overBudget},
      // Assimp would place these nodes without end, until its stack runs out.
      {"DAE nodes that place each other", "model.dae",
       testing::colladaTriangleDocument(R"(<node id="a"><instance_node url="#b"/></node>
<node id="b"><instance_geometry url="#tri"/><instance_node url="#a"/></node>)",
                                        R"(<node id="top"><instance_node url="#a"/></node>)"),
       Case::overBudget},
  };
  const testing::TemporaryTestDirectory folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelLoadRequest request;
    request.modelPath = folder.writeFile(c.file, c.text);
    // A limit of ten nodes: ten OBJ groups fit and eleven do not; placingLeaves(9) makes 1 + 9 =
    // 10 DAE nodes, placingLeaves(10) makes 11.
    request.budget = budgetOf(10);
    const bool obj = isObj(request.modelPath);
    try {
      const import::SceneFileLoad load = readAssimpSceneFile(request, obj);
      EXPECT_EQ(c.answer, Case::loads);
      // A file that loads is charged its full ten nodes.
      EXPECT_EQ(request.budget->used(Measure::nodes), 10u);
    } catch (const AssimpLoadError& error) {
      // Under the limit, the file's broken ending reaches Assimp, which gives its own reason.
      EXPECT_EQ(c.answer, Case::assimpRefuses) << error.description();
    } catch (const memory::WorkBudgetError& error) {
      EXPECT_EQ(c.answer, Case::overBudget) << error.description();
      // A refusal names the measure it ran out of and leaves no nodes charged.
      EXPECT_EQ(error.measure(), Measure::nodes);
      EXPECT_EQ(request.budget->used(Measure::nodes), 0u);
    }
  }
}

// Assimp reads and builds node trees by recursion: trees nested deeper than a thousand levels,
// in the document or through instances, are refused before it runs; a few hundred levels load.
TEST(AssimpImportEstimateTest, NodesNestedTooDeepAreRefusedBeforeAssimpReadsThem) {
  // Wraps one geometry instance in `levels` directly nested nodes.
  const auto nested = [](int levels) {
    std::string open, close;
    for (int i = 0; i < levels; ++i) {
      open += "<node id=\"n" + std::to_string(i) + "\">";
      close += "</node>";
    }
    return open + R"(<instance_geometry url="#tri"/>)" + close;
  };
  // c0 places c1, and so on; c(levels) shows the triangle, so the chain is `levels` + 1 nodes deep
  // through instances alone.
  const auto chained = [](int levels) {
    std::string library;
    for (int i = 0; i < levels; ++i) {
      library += "<node id=\"c" + std::to_string(i) + "\"><instance_node url=\"#c" +
                 std::to_string(i + 1) + "\"/></node>";
    }
    library +=
        "<node id=\"c" + std::to_string(levels) + R"("><instance_geometry url="#tri"/></node>)";
    return testing::colladaTriangleDocument(library,
                                            R"(<node id="top"><instance_node url="#c0"/></node>)");
  };
  struct Case {
    const char* name;
    std::string text;
    bool refused;
  };
  // The 5000-deep library case is never placed yet still refused, since Assimp reads the
  // document's node tree whether or not it is placed.
  const Case cases[] = {
      {"nodes nested 300 deep in the scene", testing::colladaTriangleDocument("", nested(300)),
       false},
      {"instances chained 300 deep", chained(300), false},
      {"nodes nested 5000 deep in the scene", testing::colladaTriangleDocument("", nested(5000)),
       true},
      {"nodes nested 5000 deep in the library, never placed",
       testing::colladaTriangleDocument(nested(5000), ""), true},
      {"instances chained 5000 deep", chained(5000), true},
  };
  const testing::TemporaryTestDirectory folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelLoadRequest request;
    request.modelPath = folder.writeFile("model.dae", c.text);
    try {
      orvanel::import::assimp::readAssimpSceneFile(request, false);
      EXPECT_FALSE(c.refused);
    } catch (const AssimpLoadError& error) {
      EXPECT_TRUE(c.refused);
      // Every refusal in this test must name the nesting depth, not another reason.
      EXPECT_EQ(error.description(),
                "The model file model.dae could not be read: its nodes are nested more than "
                "1000 levels deep.");
    }
  }
}

// On real files the estimate stays within what their converted scenes are charged, so that no
// file that loads today is refused by it.
TEST(AssimpImportEstimateTest, EstimatesOfTheTestModelsStayWithinTheirScenes) {
  const fs::path models("/usr/share/assimp/models");
  std::vector<fs::path> files;
  std::error_code error;
  // The error_code overloads end the walk on a missing folder or an unreadable entry instead of
  // throwing, which leaves the list empty and skips the test.
  for (auto it = fs::recursive_directory_iterator(models, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const std::optional<ModelFormat> format = modelFormatForFile(it->path());
    if (it->is_regular_file() && (format == ModelFormat::obj || format == ModelFormat::dae)) {
      files.push_back(it->path());
    }
  }
  if (files.empty()) {
    GTEST_SKIP() << "assimp-testmodels is not installed";
  }
  // Sorting fixes the order in which failures are reported across runs.
  std::sort(files.begin(), files.end());
  int compared = 0;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    const std::optional<Counts> charged = converted(file);
    // Files Assimp refuses have no converted scene to compare against.
    if (!charged) {
      continue;
    }
    expectWithin(estimated(file), *charged);
    ++compared;
  }
  // Guards against a walk that silently finds only a few loadable files.
  EXPECT_GE(compared, 40);
}

}  // namespace
}  // namespace orvanel::import::assimp
