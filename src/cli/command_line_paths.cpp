#include "cli/command_line_paths.h"

namespace orvanel {

std::filesystem::path commandLinePath(std::string_view text) {
  std::string path(text);
  if (path.empty() || path.front() != '/') {
    std::string directory = std::filesystem::current_path().string();
    if (!directory.ends_with('/')) {
      directory += '/';
    }
    path = directory + path;
  }
  while (path.size() > 1 && path.back() == '/') {
    path.pop_back();
  }
  return path;
}

}  // namespace orvanel
