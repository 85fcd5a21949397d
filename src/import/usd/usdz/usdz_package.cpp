/*
 * Reads a zip archive whose files are stored uncompressed, as a USDZ package, and serves those
 * files in place without copying them. DirectoryReader finds the end-of-directory record by
 * scanning backward, then walks each central record and checks it against its local header. It
 * refuses entries that overlap and verifies each CRC-32 with zlib before returning every entry
 * that is not a folder, with its data offset and size. UsdzPackage keeps the shared storage alive
 * while bytes_ views into it, and nested passes the same storage on with an entry's contents as
 * the new view. Lookups compare normalised relative paths.
 */
#include "import/usd/usdz/usdz_package.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "import/usd/usd_load_error.h"
#include "platform/fs/relative_resource_path.h"

namespace orvanel::import::usd {
namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kEndOfDirectorySignature = 0x06054b50;
// Fixed parts of each record; the name, extra field and comment follow with their own lengths.
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndOfDirectorySize = 22;
// The largest value the end record's 16-bit comment length can hold, which limits how far back the
// search must go.
constexpr std::size_t kMaximumCommentSize = 0xFFFF;
// General-purpose flags: bit 0 traditional encryption, bit 6 strong encryption.
constexpr std::uint16_t kEncryptedFlags = 0x0001 | 0x0040;

// Little-endian and unchecked: callers keep at + 2 (or at + 4 for read32) within bytes.
std::uint16_t read16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

std::uint32_t read32(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(read16(bytes, at)) |
         (static_cast<std::uint32_t>(read16(bytes, at + 2)) << 16);
}

// "Scene.USDA" gives ".usda"; a name without a dot gives an empty string.
std::string lowerExtension(std::string_view name) {
  std::string extension = std::filesystem::path(std::string(name)).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// "./a//b/c" → "a/b/c"; empty when the path is not followed as written. Entry names and the
// paths asked for are both taken from the package's top: a backslash separates as written by tools
// on Windows, and ".." is refused.
std::string normalisedEntryPath(std::string_view path) {
  return fs::parseRelativeResourcePath(path, {.parentStepsKept = false}).text();
}

std::string quotedName(const std::string& name) {
  return "\"" + name + "\"";
}

// A stored file as its central record describes it.
struct StoredFile {
  UsdzEntry entry;
  // Used to sort the files when checking them for overlaps.
  std::size_t headerOffset = 0;  // where its local header begins
  std::uint32_t crc = 0;
};

class DirectoryReader {
 public:
  DirectoryReader(std::string_view bytes, const std::string& name) : bytes_(bytes), name_(name) {}

  // Order matters here: directoryBegin_ must be set before readRecord, which bounds each local
  // header and its data by it.
  std::vector<UsdzEntry> read() {
    const std::size_t end = findEndOfDirectory();
    // Both disk-number fields must be zero.
    if (read16(bytes_, end + 4) != 0 || read16(bytes_, end + 6) != 0) {
      fail("the zip archive spans several disks");
    }
    const std::uint16_t entriesHere = read16(bytes_, end + 8);
    const std::uint16_t entryCount = read16(bytes_, end + 10);
    const std::uint32_t directorySize = read32(bytes_, end + 12);
    const std::uint32_t directoryOffset = read32(bytes_, end + 16);
    if (entryCount == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
      fail("the package uses zip64 records, which this reader does not accept");
    }
    if (entriesHere != entryCount) {
      fail("the zip archive spans several disks");
    }
    // The sum is formed in size_t so that 32-bit values cannot wrap. An offset of 0xFFFFFF00 plus
    // a size of 0x200 would wrap to 0x100 in 32 bits and pass the check.
    if (std::size_t{directoryOffset} + directorySize > end) {
      fail("its central directory lies outside the file");
    }
    directoryBegin_ = directoryOffset;
    std::vector<StoredFile> files;
    std::size_t at = directoryOffset;
    const std::size_t directoryEnd = std::size_t{directoryOffset} + directorySize;
    for (std::uint16_t i = 0; i < entryCount; ++i) {
      if (at + kCentralHeaderSize > directoryEnd) {
        fail("its central directory is shorter than its entry count says");
      }
      if (read32(bytes_, at) != kCentralHeaderSignature) {
        fail("a central directory record has a wrong signature");
      }
      const std::size_t nameLength = read16(bytes_, at + 28);
      // A record is 46 fixed bytes plus the name, extra-field and comment lengths found at +28,
      // +30 and +32. A 10-byte name with no extra field or comment gives 56 bytes.
      const std::size_t recordSize =
          kCentralHeaderSize + nameLength + read16(bytes_, at + 30) + read16(bytes_, at + 32);
      if (at + recordSize > directoryEnd) {
        fail("a central directory record runs past the directory");
      }
      files.push_back(
          readRecord(at, std::string(bytes_.substr(at + kCentralHeaderSize, nameLength))));
      at += recordSize;
    }
    // Overlaps are refused before any checksum is run.
    refuseOverlaps(files);
    // The files are disjoint, so the checksums together read each byte of the package once.
    std::vector<UsdzEntry> entries;
    for (StoredFile& file : files) {
      const auto* data = reinterpret_cast<const Bytef*>(bytes_.data() + file.entry.offset);
      // crc32_z(0, nullptr, 0) supplies zlib's starting CRC value.
      if (::crc32_z(::crc32_z(0, nullptr, 0), data, file.entry.size) != file.crc) {
        fail("the entry " + quotedName(file.entry.name) +
             " is damaged (its checksum does not match)");
      }
      // readRecord refuses empty names, so back() always has a character to read.
      if (file.entry.name.back() != '/') {  // folders are left out
        entries.push_back(std::move(file.entry));
      }
    }
    return entries;
  }

 private:
  [[noreturn]] void fail(const std::string& problem) const { throw UsdLoadError(name_, problem); }

  std::size_t findEndOfDirectory() const {
    if (bytes_.size() < kEndOfDirectorySize) {
      fail("it is too short to be a USDZ package");
    }
    const std::size_t last = bytes_.size() - kEndOfDirectorySize;
    // Candidates are tried from the end backward, down to 65535 bytes before the last possible
    // position. A match also needs its comment length to reach exactly to the end of the file: in
    // a 100-byte file with no comment, a record at 78 with length 0 gives 78 + 22 = 100.
    const std::size_t first = last > kMaximumCommentSize ? last - kMaximumCommentSize : 0;
    for (std::size_t at = last + 1; at-- > first;) {
      if (read32(bytes_, at) == kEndOfDirectorySignature &&
          at + kEndOfDirectorySize + read16(bytes_, at + 20) == bytes_.size()) {
        return at;
      }
    }
    fail("it is not a zip archive (no end of central directory record)");
  }

  // One central record and the local header it points at, checked against each other and the
  // bytes present; the checksum is left to the caller.
  StoredFile readRecord(std::size_t at, std::string entryName) const {
    const std::uint16_t flags = read16(bytes_, at + 8);
    const std::uint16_t method = read16(bytes_, at + 10);
    const std::uint32_t crc = read32(bytes_, at + 16);
    const std::uint32_t compressedSize = read32(bytes_, at + 20);
    const std::uint32_t size = read32(bytes_, at + 24);
    const std::uint32_t localOffset = read32(bytes_, at + 42);
    const std::string quoted = quotedName(entryName);
    // A name containing '\0' is refused.
    if (entryName.empty() || entryName.find('\0') != std::string::npos) {
      fail("an entry has an empty or invalid name");
    }
    if (compressedSize == 0xFFFFFFFF || size == 0xFFFFFFFF || localOffset == 0xFFFFFFFF) {
      fail("the entry " + quoted + " uses zip64 records, which this reader does not accept");
    }
    if ((flags & kEncryptedFlags) != 0) {
      fail("the entry " + quoted + " is encrypted");
    }
    if (method != 0) {
      fail("the entry " + quoted + " is compressed (USDZ packages store files uncompressed)");
    }
    if (compressedSize != size) {
      fail("the entry " + quoted + " has differing stored and original sizes");
    }
    // The local header must fit in full before the central directory; the size_t cast keeps the
    // sum from wrapping.
    if (std::size_t{localOffset} + kLocalHeaderSize > directoryBegin_ ||
        read32(bytes_, localOffset) != kLocalHeaderSignature) {
      fail("the local header of the entry " + quoted + " is missing or damaged");
    }
    // Data follows the local header's own name and extra-field lengths, which can differ from
    // those in the central record, so the offset is computed from the local values.
    const std::size_t localNameLength = read16(bytes_, localOffset + 26);
    const std::size_t dataOffset = std::size_t{localOffset} + kLocalHeaderSize + localNameLength +
                                   read16(bytes_, localOffset + 28);
    // The local flags at +6 must show no encryption, and the method at +8 must be zero (stored).
    if ((read16(bytes_, localOffset + 6) & kEncryptedFlags) != 0 ||
        read16(bytes_, localOffset + 8) != 0) {
      fail("the local header of the entry " + quoted + " disagrees with the central directory");
    }
    // The data must end before the central directory, and the local name must equal the central
    // name byte for byte.
    if (dataOffset + size > directoryBegin_ ||
        bytes_.substr(localOffset + kLocalHeaderSize, localNameLength) != entryName) {
      fail("the local header of the entry " + quoted + " disagrees with the central directory");
    }
    return StoredFile{UsdzEntry{std::move(entryName), dataOffset, size}, localOffset, crc};
  }

  // Two records that share bytes (one local header named twice, or a header inside another
  // file's data) would have the same bytes checked and read once per record.
  void refuseOverlaps(const std::vector<StoredFile>& files) const {
    // Once sorted by header offset, each file's data must end at or before the next header. A
    // header at 0 with a 5-byte name puts data at 35; with 10 bytes it ends at 45, so a next
    // header at 40 overlaps. Two records sharing one header also fail, because data always ends
    // past its header.
    std::vector<const StoredFile*> byOffset;
    byOffset.reserve(files.size());
    for (const StoredFile& file : files) {
      byOffset.push_back(&file);
    }
    std::sort(byOffset.begin(), byOffset.end(), [](const StoredFile* a, const StoredFile* b) {
      return a->headerOffset < b->headerOffset;
    });
    for (std::size_t i = 1; i < byOffset.size(); ++i) {
      const StoredFile& before = *byOffset[i - 1];
      if (before.entry.offset + before.entry.size > byOffset[i]->headerOffset) {
        fail("the entries " + quotedName(before.entry.name) + " and " +
             quotedName(byOffset[i]->entry.name) + " overlap");
      }
    }
  }

  std::string_view bytes_;
  const std::string& name_;
  std::size_t directoryBegin_ = 0;
};

}  // namespace

UsdzPackage::UsdzPackage(std::shared_ptr<const std::string> storage, std::string_view bytes,
                         std::string name)
    : storage_(std::move(storage)), bytes_(bytes), name_(std::move(name)) {
  // read throws UsdLoadError on any problem, so a constructed package holds only verified entries.
  entries_ = DirectoryReader(bytes_, name_).read();
}

UsdzPackage UsdzPackage::read(std::shared_ptr<const std::string> storage, std::string name) {
  // The view is taken before storage is moved. Moving the shared_ptr leaves the string itself in
  // place, so the view stays valid.
  std::string_view bytes(*storage);
  return UsdzPackage(std::move(storage), bytes, std::move(name));
}

bool UsdzPackage::looksLikePackage(std::string_view bytes) {
  // Looks only at the first four bytes; the full checks happen when the package is read.
  return bytes.size() >= 4 && read32(bytes, 0) == kLocalHeaderSignature;
}

const UsdzEntry* UsdzPackage::find(std::string_view path) const {
  // Both sides are normalised, so "./a//b.usda" finds an entry named "a/b.usda". A path that
  // cannot be normalised finds nothing, and entries whose names normalise to empty never match.
  const std::string wanted = normalisedEntryPath(path);
  if (wanted.empty()) {
    return nullptr;
  }
  for (const UsdzEntry& entry : entries_) {
    if (normalisedEntryPath(entry.name) == wanted) {
      return &entry;
    }
  }
  return nullptr;
}

const UsdzEntry* UsdzPackage::rootLayer() const {
  // The first entry in central-directory order with a layer extension, compared without regard to
  // case.
  for (const UsdzEntry& entry : entries_) {
    if (isLayerFileName(entry.name)) {
      return &entry;
    }
  }
  return nullptr;
}

UsdzPackage UsdzPackage::nested(const UsdzEntry& entry) const {
  // Names nest in messages: an entry "inner.usdz" inside "pkg.usdz" is named
  // "pkg.usdz[inner.usdz]".
  return UsdzPackage(storage_, contents(entry), name_ + "[" + entry.name + "]");
}

bool isLayerFileName(std::string_view name) {
  const std::string extension = lowerExtension(name);
  // Matched without regard to case, so "scene.USDC" is a layer file name.
  return extension == ".usd" || extension == ".usda" || extension == ".usdc";
}

bool isPackageFileName(std::string_view name) {
  return lowerExtension(name) == ".usdz";
}

}  // namespace orvanel::import::usd
