#pragma once

#include <string_view>

namespace orvanel::import::staging::detail {

/// Orders file names as a file browser shows them: letter case ignored and runs of digits
/// compared by their numeric value, so "tex2" comes before "tex10" and "Textures" sits beside
/// "textures". Answers a negative number, zero or a positive number like strcmp. Names the
/// collation finds equal fall back to byte order, so the order is total and repeatable.
int compareNaturally(std::string_view left, std::string_view right);

}  // namespace orvanel::import::staging::detail
