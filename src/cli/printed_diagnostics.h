#pragma once

#include <string>
#include <vector>

#include "types/model_load_diagnostic.h"

namespace orvanel {

/// The text standard error shows for one list of load diagnostics: one line per diagnostic,
/// "orvanel-render: <severity> [<code>]: <message>" and a line feed, in list order, however many
/// of one kind the list holds.
std::string printedDiagnostics(const std::vector<ModelLoadDiagnostic>& diagnostics);

}  // namespace orvanel
