#pragma once

#include <string>

namespace orvanel::import {

/// A file that another file of a model names (a USD layer brought in as a sublayer, reference or
/// payload) and that could not be used: the naming file (relative to the model's folder), the
/// path as written, and why it could not be read (empty when it was not found). The model is
/// drawn without it.
struct UnavailableFileNotice {
  std::string namingFile;
  std::string path;
  std::string reason;
};

}  // namespace orvanel::import
