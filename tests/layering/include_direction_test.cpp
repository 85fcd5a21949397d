// The source tree is built in floors, and code may include only its own folder and the floors
// below it:
//
//   cli → render → scene → articulation → (import, parts) → types → platform
//
// and inside platform:
//
//   gpu → scene → (fs, image, json) → (process, text) → memory → error
//
// and inside import (its files at the top are the dispatcher and the import service):
//
//   import → staging → (fbx, gltf, obj, ply, scn, stl, usd) → assimp → common
//
// so a model reader reaches another format's reader only through the dispatcher, except that
// every reader may use the Assimp road, and the pieces the readers share sit below them all.
// Folders that share a floor never include each other. platform/gpu is the GPU renderer: only
// render (and gpu itself) may include it. OpenGL and EGL headers are seen only inside
// platform/gpu: a header of that folder which brings them in (directly or through another
// header) may not be included from outside it, and the tests, benchmarks and fuzz targets
// outside tests/platform/gpu include neither. An include must name its file in quotes or angle
// brackets: one through a macro cannot be checked and is refused. This test reads every #include
// line under src/, tests/, bench/ and fuzz/ and fails on any include that breaks these rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace orvanel {
namespace {

namespace stdfs = std::filesystem;

// The one list of floors, highest first: the folders of src/ (platform's by their own folders)
// on each. A folder may include itself and the folders of the floors below its own.
const std::vector<std::vector<std::string>> kFloorsFromTheTop = {
    {"cli"},
    {"render"},
    {"scene"},
    {"articulation"},
    {"import", "parts"},
    {"types"},
    {"platform/gpu"},
    {"platform/scene"},
    {"platform/fs", "platform/image", "platform/json"},
    {"platform/process", "platform/text"},
    {"platform/memory"},
    {"platform/error"},
};

// The floors inside import, highest first, by the same rule: the files at import's top (the
// dispatcher and the import service), the staging, the readers of one format each, the Assimp
// road, the pieces the readers share.
const std::vector<std::vector<std::string>> kImportFloorsFromTheTop = {
    {"import"},
    {"import/staging"},
    {"import/fbx", "import/gltf", "import/obj", "import/ply", "import/scn", "import/stl",
     "import/usd"},
    {"import/assimp"},
    {"import/common"},
};

// Each folder's height in `floors` (highest first): the lowest floor is 1.
std::map<std::string, int> heights(const std::vector<std::vector<std::string>>& floors) {
  std::map<std::string, int> result;
  int height = static_cast<int>(floors.size());
  for (const std::vector<std::string>& floor : floors) {
    for (const std::string& folder : floor) {
      result[folder] = height;
    }
    --height;
  }
  return result;
}

const std::map<std::string, int> kFloors = heights(kFloorsFromTheTop);
const std::map<std::string, int> kImportFloors = heights(kImportFloorsFromTheTop);

// The GPU renderer's folder, and the one floor besides it that may include it.
const std::string kGpuFolder = "platform/gpu";
const std::string kGpuUser = "render";

// Includes that break the rules today and are being moved away; each names its reason.
const std::set<std::pair<std::string, std::string>> kPendingExceptions = {};

struct IncludeLine {
  std::string file;  // relative to the folder read (src/, tests/, ...)
  int line = 0;
  std::string target;  // empty for an include through a macro
  bool isSystem = false;
  bool isThroughMacro = false;
};

// The floor folder of a path under src/: its top folder, or platform's folder below that.
std::string floorFolder(const std::string& path) {
  const std::string top = path.substr(0, path.find('/'));
  if (top != "platform" || path.size() <= top.size() + 1) {
    return top;
  }
  const std::size_t end = path.find('/', top.size() + 1);
  return path.substr(0, end);
}

// The folder of import a path under src/import/ lies in: "import" for a file at its top, else
// "import/" and the folder below it.
std::string importFolder(const std::string& path) {
  const std::size_t end = path.find('/', 7);
  return end == std::string::npos ? "import" : path.substr(0, end);
}

// Why an include from `from` to `to`, two folders with heights in `floors`, breaks the floors, or
// nothing when it does not.
std::optional<std::string> floorBreak(const std::map<std::string, int>& floors,
                                      const std::string& from, const std::string& to) {
  const auto fromFloor = floors.find(from);
  const auto toFloor = floors.find(to);
  if (fromFloor == floors.end()) {
    return "(the folder " + from + " has no floor)";
  }
  if (toFloor == floors.end()) {
    return "(the folder " + to + " has no floor)";
  }
  if (from == to || toFloor->second < fromFloor->second) {
    return std::nullopt;
  }
  return toFloor->second == fromFloor->second
             ? "(sideways: " + from + " and " + to + " share a floor)"
             : "(upward: " + to + " lies above " + from + ")";
}

bool isGraphicsSystemHeader(const std::string& target) {
  for (const char* prefix : {"GL/", "GLES", "EGL/", "KHR/", "epoxy/"}) {
    if (target.starts_with(prefix)) {
      return true;
    }
  }
  return false;
}

std::vector<IncludeLine> readIncludes(const stdfs::path& sourceRoot) {
  static const std::regex directivePattern(R"(^\s*#\s*include\b)");
  static const std::regex includePattern(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<IncludeLine> includes;
  for (const auto& entry : stdfs::recursive_directory_iterator(sourceRoot)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() ||
        (extension != ".h" && extension != ".cpp" && extension != ".in")) {
      continue;
    }
    const std::string file = entry.path().lexically_relative(sourceRoot).generic_string();
    std::ifstream stream(entry.path());
    std::string text;
    int number = 0;
    while (std::getline(stream, text)) {
      ++number;
      std::smatch match;
      if (std::regex_search(text, match, includePattern)) {
        includes.push_back({file, number, match[2].str(), match[1].str() == "<", false});
      } else if (std::regex_search(text, directivePattern)) {
        includes.push_back({file, number, {}, false, true});
      }
    }
  }
  std::sort(includes.begin(), includes.end(), [](const IncludeLine& a, const IncludeLine& b) {
    return std::tie(a.file, a.line) < std::tie(b.file, b.line);
  });
  return includes;
}

// The headers of platform/gpu that bring in OpenGL or EGL headers, directly or through one
// another.
std::set<std::string> graphicsHeaders(const std::vector<IncludeLine>& includes) {
  std::set<std::string> found;
  bool grew = true;
  while (grew) {
    grew = false;
    for (const IncludeLine& include : includes) {
      if (!include.file.starts_with("platform/gpu/") || !include.file.ends_with(".h") ||
          found.contains(include.file)) {
        continue;
      }
      if ((include.isSystem && isGraphicsSystemHeader(include.target)) ||
          (!include.isSystem && found.contains(include.target))) {
        found.insert(include.file);
        grew = true;
      }
    }
  }
  return found;
}

// Every broken rule of the sources under src/, one line each: "file:line: includes target
// (reason)".
std::vector<std::string> violations(const stdfs::path& sourceRoot) {
  const std::vector<IncludeLine> includes = readIncludes(sourceRoot);
  const std::set<std::string> graphics = graphicsHeaders(includes);
  std::vector<std::string> found;
  for (const IncludeLine& include : includes) {
    const std::string where =
        include.file + ":" + std::to_string(include.line) + ": includes " + include.target + " ";
    if (include.isThroughMacro) {
      found.push_back(include.file + ":" + std::to_string(include.line) +
                      ": includes through a macro (name the file, so its floor can be checked)");
      continue;
    }
    const bool insideGpu = include.file.starts_with(kGpuFolder + "/");
    if (include.isSystem) {
      if (!insideGpu && isGraphicsSystemHeader(include.target)) {
        found.push_back(where + "(OpenGL and EGL headers belong to platform/gpu)");
      }
      continue;
    }
    if (!insideGpu && graphics.contains(include.target)) {
      found.push_back(where + "(it brings in OpenGL or EGL headers, which belong to platform/gpu)");
    }
    const std::string from = floorFolder(include.file);
    const std::string to = floorFolder(include.target);
    if (to == kGpuFolder && from != kGpuFolder && from != kGpuUser) {
      found.push_back(where + "(only " + kGpuUser + " may use the GPU renderer in " + kGpuFolder +
                      ")");
      continue;
    }
    if (kPendingExceptions.contains({include.file, include.target})) {
      continue;
    }
    std::optional<std::string> broken = floorBreak(kFloors, from, to);
    if (!broken && from == "import" && to == "import") {
      broken = floorBreak(kImportFloors, importFolder(include.file), importFolder(include.target));
    }
    if (broken) {
      found.push_back(where + *broken);
    }
  }
  return found;
}

// Every include of OpenGL or EGL in the tests, benchmarks and fuzz targets outside the GPU tests
// (tests/platform/gpu), directly or through a header of platform/gpu that brings them in.
std::vector<std::string> graphicsIncludesOutsideGpuTests(const stdfs::path& projectRoot) {
  const std::set<std::string> graphics = graphicsHeaders(readIncludes(projectRoot / "src"));
  std::vector<std::string> found;
  for (const char* folder : {"tests", "bench", "fuzz"}) {
    for (const IncludeLine& include : readIncludes(projectRoot / folder)) {
      const std::string file = std::string(folder) + "/" + include.file;
      const std::string where =
          file + ":" + std::to_string(include.line) + ": includes " + include.target + " ";
      if (file.starts_with("tests/platform/gpu/")) {
        continue;
      }
      if (include.isThroughMacro) {
        found.push_back(file + ":" + std::to_string(include.line) +
                        ": includes through a macro (name the file, so it can be checked)");
      } else if (include.isSystem ? isGraphicsSystemHeader(include.target)
                                  : graphics.contains(include.target)) {
        found.push_back(where + "(OpenGL and EGL belong to platform/gpu and its tests)");
      }
    }
  }
  return found;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\n";
  }
  return text;
}

TEST(IncludeDirectionTest, SourcesIncludeOnlyTheirOwnFolderAndTheFloorsBelow) {
  const stdfs::path sourceRoot = stdfs::path(ORVANEL_SOURCE_DIR) / "src";
  ASSERT_TRUE(stdfs::is_directory(sourceRoot / "types")) << sourceRoot;
  const std::vector<std::string> found = violations(sourceRoot);
  EXPECT_TRUE(found.empty()) << joined(found);
}

TEST(IncludeDirectionTest, EveryFolderOfTheSourceTreeHasAFloor) {
  const stdfs::path sourceRoot = stdfs::path(ORVANEL_SOURCE_DIR) / "src";
  for (const auto& entry : stdfs::directory_iterator(sourceRoot)) {
    if (entry.is_directory()) {
      const std::string folder = entry.path().filename().string();
      if (folder != "platform") {
        EXPECT_TRUE(kFloors.contains(folder)) << entry.path();
      }
    }
  }
  for (const auto& entry : stdfs::directory_iterator(sourceRoot / "platform")) {
    if (entry.is_directory()) {
      EXPECT_TRUE(kFloors.contains("platform/" + entry.path().filename().string())) << entry.path();
    }
  }
  for (const auto& entry : stdfs::directory_iterator(sourceRoot / "import")) {
    if (entry.is_directory()) {
      EXPECT_TRUE(kImportFloors.contains("import/" + entry.path().filename().string()))
          << entry.path();
    }
  }
}

TEST(IncludeDirectionTest, OnlyTheGpuTestsSeeOpenGLOrEGL) {
  const std::vector<std::string> found =
      graphicsIncludesOutsideGpuTests(stdfs::path(ORVANEL_SOURCE_DIR));
  EXPECT_TRUE(found.empty()) << joined(found);
}

TEST(IncludeDirectionTest, PendingExceptionsStillExist) {
  // An exception whose include is gone must leave the list, so it cannot hide a new one.
  const stdfs::path sourceRoot = stdfs::path(ORVANEL_SOURCE_DIR) / "src";
  const std::vector<IncludeLine> includes = readIncludes(sourceRoot);
  for (const auto& [file, target] : kPendingExceptions) {
    EXPECT_TRUE(std::any_of(includes.begin(), includes.end(),
                            [&](const IncludeLine& include) {
                              return include.file == file && include.target == target;
                            }))
        << file << " no longer includes " << target << ": remove the exception.";
  }
}

}  // namespace
}  // namespace orvanel
