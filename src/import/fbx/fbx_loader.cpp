#include "import/fbx/fbx_loader.h"

#include "import/fbx/ascii_document_parser.h"
#include "import/fbx/binary_document_parser.h"
#include "import/fbx/fbx_load_error.h"
#include "import/fbx/scene_reader.h"

#include "platform/fs/bounded_file_reader.h"
#include "platform/fs/file_error.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

namespace orvanel::import::fbx {

namespace {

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

std::uint64_t inflateBudgetFor(std::uint64_t fileBytes, const LoadOptions& options) {
  const std::uint64_t cap = std::numeric_limits<std::uint64_t>::max() / 2;
  return std::min(cap, std::min(fileBytes, cap / options.inflateBytesPerFileByte) *
                           options.inflateBytesPerFileByte) +
         options.inflateBaseBytes;
}

Scene loadMemory(std::span<const std::uint8_t> bytes, const LoadOptions& options) {
  if (bytes.empty()) {
    throw detail::LoadError("Empty file: no FBX data.");
  }
  if (detail::isBinaryDocument(bytes)) {
    std::uint32_t version = 0;
    InflateBudget budget(inflateBudgetFor(bytes.size(), options));
    const Record document = detail::parseBinaryDocument(bytes, version, budget);
    return detail::readScene(document, version, false, options);
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.find('\0') != std::string_view::npos) {
    throw detail::LoadError("Unrecognized file format: neither binary nor ASCII FBX.");
  }
  const Record document = detail::parseAsciiDocument(text);
  const std::uint32_t version = asciiVersion(document);
  if (version == 0) {
    throw detail::LoadError("Unrecognized file format: no FBX version found.");
  }
  if (version < 7000 || version >= 8000) {
    throw detail::LoadError("Unsupported FBX version " + std::to_string(version) +
                            " (only FBX 7.x is read).");
  }
  return detail::readScene(document, version, true, options);
}

Scene loadFile(const std::filesystem::path& path, const LoadOptions& options) {
  std::string bytes;
  try {
    bytes = fs::readRegularFile(path, static_cast<std::size_t>(options.maximumFileBytes));
  } catch (const fs::FileError& error) {
    throw detail::LoadError(error.description());
  }
  return loadMemory(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                    options);
}

}  // namespace orvanel::import::fbx
