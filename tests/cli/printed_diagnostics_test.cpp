#include "cli/printed_diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvanel {
namespace {

constexpr const char* kLink = "resource.symlink-skipped";
constexpr const char* kCopy = "resource.copy-failed";
constexpr const char* kPrim = "usd.prim-unsupported";

ModelLoadDiagnostic remark(const std::string& code, int index) {
  return ModelLoadDiagnostic(ModelDiagnosticSeverity::warning, code, ModelFormat::usda,
                             code + " #" + std::to_string(index),
                             "/assets/" + std::to_string(index));
}

std::string line(const std::string& code, const std::string& message) {
  return "orvanel-render: warning [" + code + "]: " + message + "\n";
}

std::string line(const std::string& code, int index) {
  return line(code, code + " #" + std::to_string(index));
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

TEST(PrintedDiagnosticsTest, RepeatedStagingWarningsAreSummedUpAfterTheFirstFive) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, int>> counts;
    std::string expected;
  };
  auto lines = [](const std::string& code, int from, int to) {
    std::string text;
    for (int index = from; index <= to; ++index) {
      text += line(code, index);
    }
    return text;
  };
  const Case cases[] = {
      {"nothing", {}, ""},
      {"at the limit", {{kLink, 5}}, lines(kLink, 1, 5)},
      {"one more than the limit is shown whole", {{kCopy, 6}}, lines(kCopy, 1, 6)},
      {"over the limit",
       {{kLink, 7}},
       lines(kLink, 1, 5) + line(kLink, "2 more symbolic links were not imported.")},
      {"other codes are never summed up", {{kPrim, 9}}, lines(kPrim, 1, 9)},
      {"two codes interleaved, each counted on its own",
       {{kLink, 8}, {kCopy, 7}, {kPrim, 1}},
       line(kLink, 1) + line(kCopy, 1) + line(kPrim, 1) + line(kLink, 2) + line(kCopy, 2) +
           line(kLink, 3) + line(kCopy, 3) + line(kLink, 4) + line(kCopy, 4) + line(kLink, 5) +
           line(kCopy, 5) + line(kLink, "3 more symbolic links were not imported.") +
           line(kCopy, "2 more resource files could not be imported.")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(printedDiagnostics(interleaved(c.counts)), c.expected) << c.name;
  }
}

TEST(PrintedDiagnosticsTest, TheCountOfALargeTreeIsGroupedInThousands) {
  const std::string text = printedDiagnostics(interleaved({{kLink, 67'699}, {kPrim, 1}}));
  EXPECT_EQ(text, line(kLink, 1) + line(kPrim, 1) + line(kLink, 2) + line(kLink, 3) +
                      line(kLink, 4) + line(kLink, 5) +
                      line(kLink, "67,694 more symbolic links were not imported."));
}

}  // namespace
}  // namespace orvanel
