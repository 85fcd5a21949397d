#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvanel {

/// The file path named by a command-line argument: an absolute path as written, a relative one
/// joined to the working directory. Nothing is expanded or normalised; only trailing slashes are
/// dropped, as a file URL's path drops them.
std::filesystem::path commandLinePath(std::string_view text);

}  // namespace orvanel
