#include "cli/printed_diagnostics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace orvanel {
namespace {

constexpr const char* kLink = "resource.symlink-skipped";
constexpr const char* kMissing = "resource.missing";
constexpr const char* kPrim = "usd.prim-unsupported";

ModelLoadDiagnostic remark(const std::string& code, int index) {
  return ModelLoadDiagnostic(ModelDiagnosticSeverity::warning, code, ModelFormat::usda,
                             code + " #" + std::to_string(index),
                             "/assets/" + std::to_string(index));
}

// `counts` remarks of each code, taken in turn while any are left: {a: 2, b: 1} gives a b a.
std::vector<ModelLoadDiagnostic> interleaved(
    const std::vector<std::pair<std::string, int>>& counts) {
  std::vector<ModelLoadDiagnostic> list;
  for (int index = 1;; ++index) {
    bool added = false;
    for (const auto& [code, count] : counts) {
      if (index <= count) {
        list.push_back(remark(code, index));
        added = true;
      }
    }
    if (!added) {
      return list;
    }
  }
}

// What standard error must show: each remark's own line, in list order.
std::string eachOnItsOwnLine(const std::vector<ModelLoadDiagnostic>& list) {
  std::string text;
  for (const ModelLoadDiagnostic& diagnostic : list) {
    text += "orvanel-render: warning [" + diagnostic.code + "]: " + diagnostic.message + "\n";
  }
  return text;
}

// Staging gives some warnings once per file or folder; however many there are, none is left
// out or summed up.
TEST(PrintedDiagnosticsTest, EveryDiagnosticIsPrintedOnItsOwnLineInListOrder) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, int>> counts;
  };
  const Case cases[] = {
      {"nothing", {}},
      {"one", {{kPrim, 1}}},
      {"nine missing resources", {{kMissing, 9}}},
      {"three kinds interleaved", {{kLink, 8}, {kMissing, 7}, {kPrim, 1}}},
      {"the links of a large tree", {{kLink, 67'699}, {kPrim, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ModelLoadDiagnostic> list = interleaved(c.counts);
    const std::string text = printedDiagnostics(list);
    EXPECT_EQ(text, eachOnItsOwnLine(list));
    EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), list.size());
  }
}

}  // namespace
}  // namespace orvanel
