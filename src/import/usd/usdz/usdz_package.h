#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvanel::import::usd {

/// One file stored in a USDZ package: its name (with its subfolders, "/"-separated) and where
/// its bytes lie in the package.
struct UsdzEntry {
  std::string name;
  std::size_t offset = 0;
  std::size_t size = 0;
};

/// A USDZ package: a zip archive whose files are stored uncompressed, so every file's bytes can
/// be used in place. The whole central directory is read and checked when the package is made:
/// every record's signature, every offset and size against the bytes present, the local header
/// of every file (its name must match), and each file's CRC-32, once. Records whose bytes overlap
/// (a local header named twice, or one inside another file's data), compressed, encrypted, zip64
/// and multi-disk archives are refused. A package shares its bytes with the packages nested in it.
class UsdzPackage {
 public:
  /// Reads the package held in `bytes`, a view into `storage` (kept alive by the package).
  /// `name` names the package in error messages. Throws UsdLoadError naming `name` and the
  /// first fault found.
  UsdzPackage(std::shared_ptr<const std::string> storage, std::string_view bytes, std::string name);

  /// Reads the package that is the whole of `storage`.
  static UsdzPackage read(std::shared_ptr<const std::string> storage, std::string name);

  /// True when the bytes start like a zip archive (a local file header).
  static bool looksLikePackage(std::string_view bytes);

  const std::string& name() const { return name_; }
  /// The stored files in the order of the central directory (folders left out).
  const std::vector<UsdzEntry>& entries() const { return entries_; }
  /// The file stored under `path` ("./" and repeated separators ignored), or null; a path that
  /// climbs with ".." or is absolute names nothing.
  const UsdzEntry* find(std::string_view path) const;
  /// The bytes of a file of this package.
  std::string_view contents(const UsdzEntry& entry) const {
    return bytes_.substr(entry.offset, entry.size);
  }
  /// The root layer: the first file whose extension is usd, usda or usdc; null when none.
  const UsdzEntry* rootLayer() const;
  /// The package stored as a file of this one (itself a .usdz). Throws UsdLoadError as the
  /// constructor does.
  UsdzPackage nested(const UsdzEntry& entry) const;
  /// The bytes the package views.
  const std::shared_ptr<const std::string>& storage() const { return storage_; }

 private:
  std::shared_ptr<const std::string> storage_;
  std::string_view bytes_;
  std::string name_;
  std::vector<UsdzEntry> entries_;
};

/// True when a file name's extension is usd, usda or usdc (any case).
bool isLayerFileName(std::string_view name);
/// True when a file name's extension is usdz (any case).
bool isPackageFileName(std::string_view name);

}  // namespace orvanel::import::usd
