#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvanel {

/// The file path named by a command-line argument: an absolute path as written, a relative one
/// joined to the working directory. Nothing is expanded or normalised; only trailing slashes are
/// dropped. Throws fs::FileError when a relative path is given and the working directory cannot
/// be determined (it was removed, for example).
std::filesystem::path commandLinePath(std::string_view text);

}  // namespace orvanel
