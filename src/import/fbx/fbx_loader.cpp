#include "import/fbx/fbx_loader.h"

#include "import/fbx/ascii_document_parser.h"
#include "import/fbx/binary_document_parser.h"
#include "import/fbx/fbx_load_error.h"
#include "import/fbx/scene_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace orvanel::fbx {

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (descriptor_ >= 0) {
      ::close(descriptor_);
    }
  }
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

std::vector<std::uint8_t> readWholeFile(const std::filesystem::path& path, std::uint64_t limit) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    throw LoadError("File not found or not readable: " + path.string() + " (" +
                    std::strerror(errno) + ").");
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    throw LoadError("Not a regular file: " + path.string() + ".");
  }
  if (static_cast<std::uint64_t>(status.st_size) > limit) {
    throw LoadError("File too large: " + path.string() + ".");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count = ::read(file.get(), bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      throw LoadError("Could not read the file " + path.string() + ".");
    }
    done += static_cast<std::size_t>(count);
  }
  return bytes;
}

std::uint32_t asciiVersion(const Record& document) {
  const Record* header = document.child("FBXHeaderExtension");
  const Record* version = header ? header->child("FBXVersion") : nullptr;
  if (!version || version->values.empty() || !version->values[0].isNumber()) {
    return 0;
  }
  const std::int64_t value = version->values[0].asInteger();
  return value > 0 && value < 100000 ? static_cast<std::uint32_t>(value) : 0;
}

}  // namespace

Scene loadMemory(std::span<const std::uint8_t> bytes, const LoadOptions& options) {
  if (bytes.empty()) {
    throw LoadError("Empty file: no FBX data.");
  }
  if (detail::isBinaryDocument(bytes)) {
    std::uint32_t version = 0;
    const Record document = detail::parseBinaryDocument(bytes, version);
    return detail::readScene(document, version, false, options);
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.find('\0') != std::string_view::npos) {
    throw LoadError("Unrecognized file format: neither binary nor ASCII FBX.");
  }
  const Record document = detail::parseAsciiDocument(text);
  const std::uint32_t version = asciiVersion(document);
  if (version == 0) {
    throw LoadError("Unrecognized file format: no FBX version found.");
  }
  if (version < 7000 || version >= 8000) {
    throw LoadError("Unsupported FBX version " + std::to_string(version) +
                    " (only FBX 7.x is read).");
  }
  return detail::readScene(document, version, true, options);
}

Scene loadFile(const std::filesystem::path& path, const LoadOptions& options) {
  const std::vector<std::uint8_t> bytes = readWholeFile(path, options.maximumFileBytes);
  return loadMemory(bytes, options);
}

}  // namespace orvanel::fbx
