#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "types/model_load_diagnostic.h"

namespace orvanel {

/// How many warnings of one repeated kind a list shows before the rest is summed up in one line.
inline constexpr std::size_t kRepeatedDiagnosticsShown = 5;

/// The text standard error shows for one list of load diagnostics: one line per diagnostic,
/// "orvanel-render: <severity> [<code>]: <message>" and a line feed, in list order. The kinds
/// staging gives once per file or folder (skipped links, failed, sparse, too large or unfitting
/// copies, missing glTF resources) show their first `kRepeatedDiagnosticsShown` lines; where
/// the next would be, one line of the same severity and code counts the rest ("67,694 more
/// symbolic links were not imported."). A kind with a single line more than that is shown
/// whole.
std::string printedDiagnostics(const std::vector<ModelLoadDiagnostic>& diagnostics);

}  // namespace orvanel
