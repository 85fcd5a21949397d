#include "cli/printed_diagnostics.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string_view>

namespace orvanel {
namespace {

// A kind of warning that staging gives once per file or folder, and the end of the sentence that
// counts the rest of them. An asset folder of a large tree gives tens of thousands.
struct RepeatedKind {
  std::string_view code;
  std::string_view restSentence;
};

constexpr RepeatedKind kRepeatedKinds[] = {
    {"resource.symlink-skipped", " more symbolic links were not imported."},
    {"resource.copy-failed", " more resource files could not be imported."},
    {"resource.sparse-skipped", " more sparse resource files were not imported."},
    {"resource.too-large", " more resource files were too large to be imported."},
    {"resource.no-space", " more resource files did not fit into the free space."},
    {"resource.missing", " more glTF resources were not found."},
};

const RepeatedKind* repeatedKind(std::string_view code) {
  const auto found = std::find_if(std::begin(kRepeatedKinds), std::end(kRepeatedKinds),
                                  [&](const RepeatedKind& kind) { return kind.code == code; });
  return found == std::end(kRepeatedKinds) ? nullptr : &*found;
}

// 67694 as "67,694".
std::string groupedDecimal(std::size_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t index = 0; index < digits.size(); ++index) {
    if (index > 0 && (digits.size() - index) % 3 == 0) {
      grouped += ',';
    }
    grouped += digits[index];
  }
  return grouped;
}

void appendLine(const ModelLoadDiagnostic& diagnostic, std::string& text) {
  text += diagnostic.printedLine();
  text += '\n';
}

}  // namespace

std::string printedDiagnostics(const std::vector<ModelLoadDiagnostic>& diagnostics) {
  std::map<std::string_view, std::size_t> totals;
  for (const ModelLoadDiagnostic& diagnostic : diagnostics) {
    if (repeatedKind(diagnostic.code) != nullptr) {
      ++totals[diagnostic.code];
    }
  }
  std::map<std::string_view, std::size_t> reached;
  std::string text;
  for (const ModelLoadDiagnostic& diagnostic : diagnostics) {
    const RepeatedKind* kind = repeatedKind(diagnostic.code);
    if (kind == nullptr || totals[kind->code] <= kRepeatedDiagnosticsShown + 1) {
      appendLine(diagnostic, text);
      continue;
    }
    const std::size_t position = ++reached[kind->code];
    if (position <= kRepeatedDiagnosticsShown) {
      appendLine(diagnostic, text);
    } else if (position == kRepeatedDiagnosticsShown + 1) {
      const std::size_t rest = totals[kind->code] - kRepeatedDiagnosticsShown;
      appendLine(
          ModelLoadDiagnostic(diagnostic.severity, diagnostic.code, diagnostic.format,
                              groupedDecimal(rest) + std::string(kind->restSentence), std::nullopt),
          text);
    }
  }
  return text;
}

}  // namespace orvanel
