// The source tree is built in floors, and code may include only its own folder and the floors
// below it:
//
//   cli → render → scene → articulation → (import, parts) → types → platform
//
// import and parts share a floor and never include each other. OpenGL and EGL headers are seen
// only inside platform/gpu: a header of that folder which brings them in (directly or through
// another header) may not be included from outside it. This test reads every #include line
// under src/ and fails on any include that breaks these rules.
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

// The one list of floors: a folder of src/ and its height. A folder may include folders of a
// lower height and itself.
const std::map<std::string, int> kFloors = {
    {"cli", 7},    {"render", 6}, {"scene", 5}, {"articulation", 4},
    {"import", 3}, {"parts", 3},  {"types", 2}, {"platform", 1},
};

// Includes that break the rules today and are being moved away; each names its reason.
const std::set<std::pair<std::string, std::string>> kPendingExceptions = {};

struct IncludeLine {
  std::string file;  // relative to src/
  int line = 0;
  std::string target;
  bool isSystem = false;
};

std::string topFolder(const std::string& path) {
  return path.substr(0, path.find('/'));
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
        includes.push_back({file, number, match[2].str(), match[1].str() == "<"});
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

// Every broken rule, one line each: "file:line: includes target (reason)".
std::vector<std::string> violations(const stdfs::path& sourceRoot) {
  const std::vector<IncludeLine> includes = readIncludes(sourceRoot);
  const std::set<std::string> graphics = graphicsHeaders(includes);
  std::vector<std::string> found;
  for (const IncludeLine& include : includes) {
    const std::string where =
        include.file + ":" + std::to_string(include.line) + ": includes " + include.target + " ";
    const bool insideGpu = include.file.starts_with("platform/gpu/");
    if (include.isSystem) {
      if (!insideGpu && isGraphicsSystemHeader(include.target)) {
        found.push_back(where + "(OpenGL and EGL headers belong to platform/gpu)");
      }
      continue;
    }
    if (!insideGpu && graphics.contains(include.target)) {
      found.push_back(where + "(it brings in OpenGL or EGL headers, which belong to platform/gpu)");
    }
    const std::string from = topFolder(include.file);
    const std::string to = topFolder(include.target);
    const auto fromFloor = kFloors.find(from);
    const auto toFloor = kFloors.find(to);
    if (fromFloor == kFloors.end()) {
      found.push_back(where + "(the folder " + from + " has no floor)");
      continue;
    }
    if (toFloor == kFloors.end()) {
      found.push_back(where + "(the folder " + to + " has no floor)");
      continue;
    }
    if (from == to || toFloor->second < fromFloor->second ||
        kPendingExceptions.contains({include.file, include.target})) {
      continue;
    }
    found.push_back(where + (toFloor->second == fromFloor->second
                                 ? "(sideways: " + from + " and " + to + " share a floor)"
                                 : "(upward: " + to + " lies above " + from + ")"));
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
      EXPECT_TRUE(kFloors.contains(entry.path().filename().string())) << entry.path();
    }
  }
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
