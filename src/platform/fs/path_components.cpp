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

std::string pathExtension(const std::filesystem::path& path) {
  const std::string name = lastPathComponent(path);
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string lowercasePathExtension(const std::filesystem::path& path) {
  std::string extension = pathExtension(path);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

}  // namespace orvanel::fs
