#include "platform/fs/path_components.h"

namespace orvanel::fs {

std::string lastPathComponent(const std::filesystem::path& path) {
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/')
    text.pop_back();
  if (text == "/")
    return text;
  const auto slash = text.rfind('/');
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

}  // namespace orvanel::fs
