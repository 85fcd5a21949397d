// The source tree is built in floors, and code may include only its own folder and the floors
// below it:
//
//   cli → render → scene → articulation → (import, parts) → types → platform
//
// and inside platform:
//
//   gpu → scene → (fs, image, json) → (process, text) → memory → (error, tessellation)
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
// outside tests/platform/gpu include neither. The one exception is GLU's tessellator, which needs
// no GPU context: the sources (not the headers) of platform/tessellation may include <GL/glu.h>
// and nothing else of GL. An include must name its file in quotes or angle brackets: one through
// a macro cannot be checked and is refused. An include is read as the compiler reads it: "%:" is
// "#", a quoted name with "." or ".." in it is the file it reaches (beside the including file,
// else from src/), and a name in angle brackets that starts with a folder of src/ is one of ours.
// This test reads every include line under src/, tests/, bench/ and fuzz/ and fails on any
// include that breaks these rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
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
    {"platform/error", "platform/tessellation"},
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

// GLU's tessellator: the one GL header a folder besides the GPU renderer's may include, and only
// from its sources, so that no GL type reaches a header.
const std::string kTessellationFolder = "platform/tessellation";
const std::string kTessellatorHeader = "GL/glu.h";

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

// The include lines of one file's text, `file` being its path relative to the folder read. A
// directive starts with "#" or its digraph "%:".
std::vector<IncludeLine> includesOfText(const std::string& file, const std::string& text) {
  static const std::regex directivePattern(R"(^\s*(#|%:)\s*include\b)");
  static const std::regex includePattern(R"(^\s*(#|%:)\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<IncludeLine> includes;
  std::istringstream stream(text);
  std::string line;
  int number = 0;
  while (std::getline(stream, line)) {
    ++number;
    std::smatch match;
    if (std::regex_search(line, match, includePattern)) {
      includes.push_back({file, number, match[3].str(), match[2].str() == "<", false});
    } else if (std::regex_search(line, directivePattern)) {
      includes.push_back({file, number, {}, false, true});
    }
  }
  return includes;
}

std::vector<IncludeLine> readIncludes(const stdfs::path& sourceRoot) {
  std::vector<IncludeLine> includes;
  for (const auto& entry : stdfs::recursive_directory_iterator(sourceRoot)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() ||
        (extension != ".h" && extension != ".cpp" && extension != ".in")) {
      continue;
    }
    std::ifstream stream(entry.path());
    std::ostringstream text;
    text << stream.rdbuf();
    for (IncludeLine& include :
         includesOfText(entry.path().lexically_relative(sourceRoot).generic_string(), text.str())) {
      includes.push_back(std::move(include));
    }
  }
  std::sort(includes.begin(), includes.end(), [](const IncludeLine& a, const IncludeLine& b) {
    return std::tie(a.file, a.line) < std::tie(b.file, b.line);
  });
  return includes;
}

// Whether a name in angle brackets names a file of src/ (the include root serves both forms).
bool isSourceTreeHeader(const std::string& target) {
  const std::string top = target.substr(0, target.find('/'));
  return top != target && (kFloors.contains(top) || top == "platform");
}

// The paths below src/ that a quoted include of `target` from `file` may reach. A plain name is
// taken from src/; a name with "." or ".." components is looked up beside the including file,
// then from src/, and each of the two that stays inside src/ is judged (one that lands in no
// floor's folder only when the other does too: it names no file there). None: it climbs out.
std::vector<std::string> reachedFiles(const std::string& file, const std::string& target) {
  const stdfs::path path(target);
  if (std::none_of(path.begin(), path.end(),
                   [](const stdfs::path& part) { return part == "." || part == ".."; })) {
    return {target};
  }
  std::vector<std::string> reached;
  for (const stdfs::path& candidate : {stdfs::path(file).parent_path() / path, path}) {
    const std::string normal = candidate.lexically_normal().generic_string();
    if (!candidate.is_absolute() && !normal.starts_with("..") &&
        std::find(reached.begin(), reached.end(), normal) == reached.end()) {
      reached.push_back(normal);
    }
  }
  const auto hasNoFloor = [](const std::string& reachedFile) {
    return !kFloors.contains(floorFolder(reachedFile));
  };
  if (!std::all_of(reached.begin(), reached.end(), hasNoFloor)) {
    std::erase_if(reached, hasNoFloor);
  }
  return reached;
}

// The files of src/ an include may reach: none for a system header, else reachedFiles'.
std::vector<std::string> ourFilesReached(const IncludeLine& include) {
  if (include.isThroughMacro || (include.isSystem && !isSourceTreeHeader(include.target))) {
    return {};
  }
  return include.isSystem ? std::vector<std::string>{include.target}
                          : reachedFiles(include.file, include.target);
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
      const std::vector<std::string> reached = ourFilesReached(include);
      if ((include.isSystem && isGraphicsSystemHeader(include.target)) ||
          std::any_of(reached.begin(), reached.end(),
                      [&](const std::string& target) { return found.contains(target); })) {
        found.insert(include.file);
        grew = true;
      }
    }
  }
  return found;
}

// Every broken rule of the includes of sources under src/, one line each: "file:line: includes
// target (reason)".
std::vector<std::string> violations(const std::vector<IncludeLine>& includes) {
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
    if (include.isSystem && !isSourceTreeHeader(include.target)) {
      const bool tessellator = include.file.starts_with(kTessellationFolder + "/") &&
                               include.file.ends_with(".cpp") &&
                               include.target == kTessellatorHeader;
      if (!insideGpu && !tessellator && isGraphicsSystemHeader(include.target)) {
        found.push_back(where + "(OpenGL and EGL headers belong to platform/gpu)");
      }
      continue;
    }
    const std::vector<std::string> reached = ourFilesReached(include);
    if (reached.empty()) {
      found.push_back(where + "(it climbs out of src/)");
    }
    for (const std::string& target : reached) {
      if (!insideGpu && graphics.contains(target)) {
        found.push_back(where +
                        "(it brings in OpenGL or EGL headers, which belong to platform/gpu)");
      }
      const std::string from = floorFolder(include.file);
      const std::string to = floorFolder(target);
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
        broken = floorBreak(kImportFloors, importFolder(include.file), importFolder(target));
      }
      if (broken) {
        found.push_back(where + *broken);
      }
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

// The rules on small trees of files held in memory: each case is one file of src/ (and the
// headers it needs) and the broken rules expected, in order.
TEST(IncludeDirectionTest, RulesReadIncludesAsTheCompilerDoes) {
  struct File {
    std::string path;
    std::string text;
  };
  struct Case {
    const char* name;
    std::vector<File> files;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"down and own folder",
       {{"import/a.cpp", "#include \"types/x.h\"\n#include \"import/b.h\"\n"}},
       {}},
      {"upward",
       {{"import/a.cpp", "#include \"scene/x.h\"\n"}},
       {"import/a.cpp:1: includes scene/x.h (upward: scene lies above import)"}},
      {"dots resolved beside the file",
       {{"import/a.cpp", "\n#include \"../scene/x.h\"\n"}},
       {"import/a.cpp:2: includes ../scene/x.h (upward: scene lies above import)"}},
      {"dots that go down are fine",
       {{"scene/a.cpp", "#include \"./../import/x.h\"\n#include \"../types/../types/y.h\"\n"}},
       {}},
      {"dots sideways inside import",
       {{"import/fbx/a.cpp", "#include \"../usd/x.h\"\n#include \"../common/y.h\"\n"}},
       {"import/fbx/a.cpp:1: includes ../usd/x.h (sideways: import/fbx and import/usd share a "
        "floor)"}},
      {"dots resolved from src/ as well",
       {{"import/fbx/a.cpp", "#include \"import/fbx/../usd/x.h\"\n"}},
       {"import/fbx/a.cpp:1: includes import/fbx/../usd/x.h (sideways: import/fbx and import/usd "
        "share a floor)"}},
      {"dots out of the tree",
       {{"import/a.cpp", "#include \"../../x.h\"\n"}},
       {"import/a.cpp:1: includes ../../x.h (it climbs out of src/)"}},
      {"digraph",
       {{"import/a.cpp", "%:include \"scene/x.h\"\n  %: include \"../render/y.h\"\n"}},
       {"import/a.cpp:1: includes scene/x.h (upward: scene lies above import)",
        "import/a.cpp:2: includes ../render/y.h (upward: render lies above import)"}},
      {"digraph through a macro",
       {{"import/a.cpp", "%:include HEADER\n"}},
       {"import/a.cpp:1: includes through a macro (name the file, so its floor can be checked)"}},
      {"angle brackets naming our files",
       {{"import/a.cpp", "#include <vector>\n#include <scene/x.h>\n"}},
       {"import/a.cpp:2: includes scene/x.h (upward: scene lies above import)"}},
      {"GL outside the GPU renderer",
       {{"import/a.cpp", "%:include <GL/gl.h>\n"}},
       {"import/a.cpp:1: includes GL/gl.h (OpenGL and EGL headers belong to platform/gpu)"}},
      {"GLU's tessellator from the tessellation sources",
       {{"platform/tessellation/t.cpp", "#include <GL/glu.h>\n"},
        {"platform/scene/a.cpp", "#include \"platform/tessellation/t.h\"\n"}},
       {}},
      {"GLU's tessellator from elsewhere or in a header, or more of GL",
       {{"platform/tessellation/t.h", "#include <GL/glu.h>\n"},
        {"platform/tessellation/u.cpp", "#include <GL/gl.h>\n"},
        {"platform/scene/a.cpp", "#include <GL/glu.h>\n"}},
       {"platform/tessellation/t.h:1: includes GL/glu.h (OpenGL and EGL headers belong to "
        "platform/gpu)",
        "platform/tessellation/u.cpp:1: includes GL/gl.h (OpenGL and EGL headers belong to "
        "platform/gpu)",
        "platform/scene/a.cpp:1: includes GL/glu.h (OpenGL and EGL headers belong to "
        "platform/gpu)"}},
      {"the tessellator sits on the lowest floor",
       {{"platform/tessellation/t.cpp", "#include \"platform/error/error.h\"\n"}},
       {"platform/tessellation/t.cpp:1: includes platform/error/error.h (sideways: "
        "platform/tessellation and platform/error share a floor)"}},
      {"a GL header reached through dots",
       {{"platform/gpu/gl.h", "%:include <epoxy/gl.h>\n"},
        {"platform/gpu/frame.h", "#include \"./gl.h\"\n"},
        {"render/a.cpp", "#include \"../platform/gpu/frame.h\"\n"}},
       {"render/a.cpp:1: includes ../platform/gpu/frame.h (it brings in OpenGL or EGL headers, "
        "which belong to platform/gpu)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<IncludeLine> includes;
    for (const File& file : c.files) {
      for (IncludeLine& include : includesOfText(file.path, file.text)) {
        includes.push_back(std::move(include));
      }
    }
    EXPECT_EQ(violations(includes), c.expected);
  }
}

TEST(IncludeDirectionTest, SourcesIncludeOnlyTheirOwnFolderAndTheFloorsBelow) {
  const stdfs::path sourceRoot = stdfs::path(ORVANEL_SOURCE_DIR) / "src";
  ASSERT_TRUE(stdfs::is_directory(sourceRoot / "types")) << sourceRoot;
  const std::vector<std::string> found = violations(readIncludes(sourceRoot));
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
