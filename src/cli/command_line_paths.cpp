#include "cli/command_line_paths.h"

#include "platform/fs/path_components.h"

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

std::string pathExtension(const std::filesystem::path& path) {
  const std::string name = fs::lastPathComponent(path);
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

}  // namespace orvanel
