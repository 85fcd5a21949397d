#include "support/temporary_test_directory.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace orvanel::testing {

TemporaryTestDirectory::TemporaryTestDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvanel-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed for " + pattern);
  }
  path_ = pattern;
}

TemporaryTestDirectory::~TemporaryTestDirectory() {
  std::error_code ignored;
  // Tests may leave folders without write or search permission behind; restore them first.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TemporaryTestDirectory::writeFile(const std::filesystem::path& relative,
                                                        std::string_view contents) const {
  const std::filesystem::path full = path_ / relative;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream stream(full, std::ios::binary | std::ios::trunc);
  stream.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (!stream) {
    throw std::runtime_error("could not write " + full.string());
  }
  return full;
}

std::filesystem::path TemporaryTestDirectory::makeFolder(
    const std::filesystem::path& relative) const {
  const std::filesystem::path full = path_ / relative;
  std::filesystem::create_directories(full);
  return full;
}

}  // namespace orvanel::testing
