#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/obj/obj_material_library.h"

namespace orvanel::import::obj {

/// How much of a file the line reader reads at a time.
inline constexpr std::size_t kReadSize = 65'536;
/// The longest line the line reader accepts, in bytes.
inline constexpr std::size_t kMaximumLineByteCount = 1'048'576;
/// The most bytes one material library may hold.
inline constexpr std::int64_t kMaximumMaterialLibraryByteCount = 16'777'216;
/// The most distinct mtllib references one OBJ file may make.
inline constexpr std::size_t kMaximumMaterialLibraryReferences = 64;

/// Calls `body` with each line of the file (bytes without the line feed), reading 64 KiB at a
/// time. Throws ObjMaterialLibraryError: materialLibraryTooLarge when more than
/// `maximumByteCount` bytes are read, lineTooLong when an unfinished line grows beyond 1 MiB;
/// fs::FileError when the file cannot be opened (links and special files are refused) or read;
/// and whatever `body` throws.
void forEachRawLine(const std::filesystem::path& filePath,
                    std::optional<std::int64_t> maximumByteCount,
                    const std::function<void(std::string_view)>& body);

/// As forEachRawLine, with each line decoded from UTF-8 (invalid sequences become U+FFFD).
void forEachLine(const std::filesystem::path& filePath,
                 std::optional<std::int64_t> maximumByteCount,
                 const std::function<void(const std::string&)>& body);

/// Splits a line into tokens: white space separates, single or double quotes group (and are
/// dropped), "#" outside quotes ends the line, a backslash is an ordinary character. Throws
/// malformedDirective (the line) for an unclosed quote.
std::vector<std::string> tokens(std::string_view line);

/// The name under which the libraries define the material a model's scene names `written` (a
/// material switch's argument as the scene keeps it): its words read as those of a newmtl line
/// (white space between words counts once, quotes group, "#" begins a comment), joined with
/// single spaces. A name with an unclosed quote is kept as written.
std::string libraryMaterialName(std::string_view written);

/// The distinct mtllib references of the OBJ file in order of first appearance. Throws
/// tooManyMaterialLibraries past 64, malformedDirective for a bad line starting with m or M.
std::vector<std::string> materialLibraryReferences(const std::filesystem::path& filePath);

/// Reads one MTL file into `materials`, and into `surfaces` when given. The file is opened
/// below the first allowed root that contains it, without following any link. Throws
/// ObjMaterialLibraryError for an unsafe path, a limit passed or a malformed directive, and
/// fs::FileError when the file cannot be opened or read.
void parseMaterialLibrary(const std::filesystem::path& filePath,
                          const std::vector<std::filesystem::path>& allowedRoots,
                          std::map<std::string, MaterialDefinition>& materials,
                          std::map<std::string, SurfaceDefinition>* surfaces = nullptr);

}  // namespace orvanel::import::obj
