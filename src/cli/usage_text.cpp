#include "cli/usage_text.h"

#include <vector>

#include "import/model_readers.h"

namespace orvanel {
namespace {

// "Inputs: A, B, and C.": every format's name, in the readers' order.
std::string inputsLine() {
  std::vector<std::string_view> names;
  for (const import::ModelReader* reader : import::modelReaders()) {
    for (const import::ReadFormat& read : reader->formats) {
      names.push_back(read.displayName);
    }
  }
  std::string line = "Inputs: ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      line += names.size() > 2 ? ", " : " ";
    }
    if (i > 0 && i + 1 == names.size()) {
      line += "and ";
    }
    line += names[i];
  }
  return line + ".";
}

}  // namespace

std::string usageText() {
  return std::string(kUsageHead) + inputsLine() + std::string(kUsageOptions);
}

}  // namespace orvanel
