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

}  // namespace orvanel::testing
