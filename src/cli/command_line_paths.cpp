#include "cli/command_line_paths.h"

#include <system_error>

#include "platform/fs/file_error.h"
#include "platform/text/utf8.h"

namespace orvanel {

std::filesystem::path commandLinePath(std::string_view text) {
  std::string path(text);
  if (path.empty() || path.front() != '/') {
    std::error_code error;
    std::string directory = std::filesystem::current_path(error).string();
    if (error) {
      throw fs::FileError(fs::FileError::Kind::ioFailure, path,
                          "The working directory cannot be determined, so the relative path '" +
                              text::validUtf8(path) + "' cannot be used.",
                          error.value());
    }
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
