/*
 * Joins every diagnostic's printed line, each followed by a line feed; an empty list gives empty
 * text.
 */
#include "cli/printed_diagnostics.h"

namespace orvanel {

std::string printedDiagnostics(const std::vector<ModelLoadDiagnostic>& diagnostics) {
  std::string text;
  for (const ModelLoadDiagnostic& diagnostic : diagnostics) {
    text += diagnostic.printedLine();
    text += '\n';
  }
  return text;
}

}  // namespace orvanel
