#pragma once

#include <string>
#include <utility>
#include <vector>

namespace orvanel::testing {

/// One file of a package being written: its name inside the package and its bytes.
using PackageFile = std::pair<std::string, std::string>;

/// The bytes of a USDZ package (a zip archive) holding `files` in order, stored uncompressed,
/// each file's data aligned to 64 bytes by padding in the local header's extra field.
std::string writeUsdzPackage(const std::vector<PackageFile>& files);

/// A package whose first file is `first` and whose files `names` all hold the same `payload`:
/// each of their local headers runs over the ones after it in its extra field, so that every
/// one's data starts at the one payload. A few kilobytes of such entries stand for many copies.
std::string writeOverlappingUsdzPackage(const PackageFile& first,
                                        const std::vector<std::string>& names,
                                        const std::string& payload);

}  // namespace orvanel::testing
