#include "support/usdz_package_writer.h"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>

namespace orvanel::testing {
namespace {

void put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

std::uint32_t crcOf(const std::string& data) {
  return static_cast<std::uint32_t>(
      ::crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

// One stored file: its name, where its local header starts, its checksum and size.
struct StoredEntry {
  std::string name;
  std::uint32_t offset;
  std::uint32_t crc;
  std::uint32_t size;
};

// Appends the local header of `entry` with an extra field of `extra` bytes (left for the caller
// to write).
void putLocalHeader(std::string& out, const StoredEntry& entry, std::uint32_t extra) {
  put32(out, 0x04034b50);
  put16(out, 20);  // version needed
  put16(out, 0);   // flags
  put16(out, 0);   // stored
  put32(out, 0);   // time and date
  put32(out, entry.crc);
  put32(out, entry.size);
  put32(out, entry.size);
  put16(out, static_cast<std::uint32_t>(entry.name.size()));
  put16(out, extra);
  out += entry.name;
}

// Appends the central directory of `entries` and its end record.
void putDirectory(std::string& out, const std::vector<StoredEntry>& entries) {
  std::string directory;
  for (const StoredEntry& entry : entries) {
    put32(directory, 0x02014b50);
    put16(directory, 20);  // made by
    put16(directory, 20);  // needed
    put16(directory, 0);
    put16(directory, 0);
    put32(directory, 0);
    put32(directory, entry.crc);
    put32(directory, entry.size);
    put32(directory, entry.size);
    put16(directory, static_cast<std::uint32_t>(entry.name.size()));
    put16(directory, 0);  // extra
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    put32(directory, 0);  // external attributes
    put32(directory, entry.offset);
    directory += entry.name;
  }
  const auto directoryOffset = static_cast<std::uint32_t>(out.size());
  out += directory;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, directoryOffset);
  put16(out, 0);
}

}  // namespace

std::string writeUsdzPackage(const std::vector<PackageFile>& files) {
  std::string out;
  std::vector<StoredEntry> entries;
  for (const auto& [name, data] : files) {
    entries.push_back({name, static_cast<std::uint32_t>(out.size()), crcOf(data),
                       static_cast<std::uint32_t>(data.size())});
    std::size_t dataStart = out.size() + 30 + name.size();
    std::size_t padding = (64 - dataStart % 64) % 64;
    if (padding != 0 && padding < 4) {
      padding += 64;  // an extra-field record needs at least its 4-byte head
    }
    putLocalHeader(out, entries.back(), static_cast<std::uint32_t>(padding));
    if (padding != 0) {
      put16(out, 0x1986);
      put16(out, static_cast<std::uint32_t>(padding - 4));
      out.append(padding - 4, '\0');
    }
    out += data;
  }
  putDirectory(out, entries);
  return out;
}

std::string writeOverlappingUsdzPackage(const PackageFile& first,
                                        const std::vector<std::string>& names,
                                        const std::string& payload) {
  std::string out;
  std::vector<StoredEntry> entries;
  entries.push_back(
      {first.first, 0, crcOf(first.second), static_cast<std::uint32_t>(first.second.size())});
  putLocalHeader(out, entries.back(), 0);
  out += first.second;
  // Each local header's extra field runs over the headers after it, up to the one payload.
  std::size_t payloadStart = out.size();
  for (const std::string& name : names) {
    payloadStart += 30 + name.size();
  }
  const std::uint32_t crc = crcOf(payload);
  for (const std::string& name : names) {
    entries.push_back({name, static_cast<std::uint32_t>(out.size()), crc,
                       static_cast<std::uint32_t>(payload.size())});
    const std::size_t extra = payloadStart - (out.size() + 30 + name.size());
    if (extra > 0xFFFF) {
      throw std::invalid_argument("too many overlapping entries for one extra field");
    }
    putLocalHeader(out, entries.back(), static_cast<std::uint32_t>(extra));
  }
  out += payload;
  putDirectory(out, entries);
  return out;
}

}  // namespace orvanel::testing
