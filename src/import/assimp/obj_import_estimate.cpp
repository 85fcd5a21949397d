// chargeObjImportEstimate: what Assimp's OBJ importer will make of a file, counted in one pass
// over its statements before the importer runs.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "import/assimp/assimp_import_estimate.h"
#include "import/common/model_file_stream.h"

namespace orvanel::import::assimp::detail {
namespace {

using Measure = memory::WorkBudget::Measure;

// The most of a statement's text kept to tell names apart; a longer name is compared by its
// start.
constexpr std::size_t kLongestKeptText = std::size_t{64} << 10;

constexpr bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// The words of `text` after its first one, or nothing.
std::string_view afterFirstWord(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && isBlank(text[at])) {
    ++at;
  }
  while (at < text.size() && !isBlank(text[at])) {
    ++at;
  }
  while (at < text.size() && isBlank(text[at])) {
    ++at;
  }
  std::size_t end = text.size();
  while (end > at && isBlank(text[end - 1])) {
    --end;
  }
  return text.substr(at, end - at);
}

std::string_view firstWord(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && isBlank(text[start])) {
    ++start;
  }
  std::size_t end = start;
  while (end < text.size() && !isBlank(text[end])) {
    ++end;
  }
  return text.substr(start, end - start);
}

// Follows the statements the way the importer's parser does (its objects, groups, meshes and
// material switches) and charges what they make as they come.
class ObjImportTally {
 public:
  explicit ObjImportTally(memory::WorkBudget& budget) : budget_(budget) {}

  // One line of the file; `continues` when it ended with a backslash (taken off), which joins
  // the next line to it.
  void addLine(std::string_view line, bool continues) {
    if (!inStatement_) {
      begin(line);
    } else {
      more(line);
    }
    inStatement_ = continues;
    if (!continues) {
      end();
    }
  }

  // The end of the file, perhaps within a continued statement.
  void finish() {
    if (inStatement_) {
      inStatement_ = false;
      end();
    }
  }

  // Whether some vertex statements give a colour and others none.
  bool someVerticesColored() const { return coloredVertices_ > 0 && plainVertices_ > 0; }

 private:
  // What a statement is read for: the primitives of a face, line or point statement by its
  // words, the others by their text.
  enum class Kind { skipped, face, line, point, vertex, text };

  void begin(std::string_view line) {
    kind_ = Kind::skipped;
    words_ = 0;
    inWord_ = false;
    commented_ = false;
    text_.clear();
    if (line.empty()) {
      return;
    }
    const char first = line.front();
    if (insideCurveSection_) {
      // The importer skips a curve or surface section ("cstype" ... "end") line by line.
      kind_ = first == 'e' ? Kind::text : Kind::skipped;
    } else if (first == 'f' || first == 'l' || first == 'p') {
      kind_ = first == 'f' ? Kind::face : first == 'l' ? Kind::line : Kind::point;
    } else if (first == 'v' && line.size() > 1 && isBlank(line[1])) {
      kind_ = Kind::vertex;
    } else if (first == 'g' || first == 'o' || first == 'u' || first == 'c') {
      kind_ = Kind::text;
    }
    more(line);
  }

  void more(std::string_view line) {
    if (kind_ == Kind::text) {
      text_.append(line.substr(0, kLongestKeptText - std::min(text_.size(), kLongestKeptText)));
      return;
    }
    if (kind_ == Kind::skipped) {
      return;
    }
    // Words, one per corner after the keyword, up to a comment; a word may go on across a
    // continuation.
    for (const char c : line) {
      if (commented_) {
        return;
      }
      if (isBlank(c)) {
        inWord_ = false;
      } else if (!inWord_) {
        inWord_ = true;
        commented_ = c == '#';
        words_ += commented_ ? 0 : 1;
      }
    }
  }

  void end() {
    switch (kind_) {
      case Kind::skipped:
        return;
      case Kind::face:
      case Kind::line:
      case Kind::point:
        addPrimitives(words_ > 0 ? words_ - 1 : 0);
        return;
      case Kind::vertex:
        // A position of three numbers (or four), with a colour of three more.
        ++(words_ == 7 ? coloredVertices_ : plainVertices_);
        return;
      case Kind::text:
        readText();
        return;
    }
  }

  void readText() {
    const std::string_view text(text_);
    const std::string_view keyword = firstWord(text);
    switch (text.front()) {
      case 'e':
        insideCurveSection_ = keyword != "end";
        return;
      case 'c':
        insideCurveSection_ = keyword == "cstype";
        return;
      case 'g': {
        const std::string_view name = afterFirstWord(text);
        if (!name.empty() && name != activeGroup_) {
          activeGroup_ = name;
          createObject(std::string(name));
        }
        return;
      }
      case 'o': {
        const std::string_view name = firstWord(afterFirstWord(text));
        if (!name.empty() && !objectNames_.contains(std::string(name))) {
          createObject(std::string(name));
        }
        return;
      }
      default:
        if (keyword == "usemtl") {
          useMaterial(std::string(afterFirstWord(text)));
        }
    }
  }

  void createObject(std::string name) {
    budget_.charge(Measure::nodes, 1);
    objectNames_.insert(std::move(name));
    hasObject_ = true;
    startMesh(material_);
  }

  void startMesh(std::optional<std::string> material) {
    hasMesh_ = true;
    meshMaterial_ = std::move(material);
    meshHasFaces_ = false;
  }

  // A material switch starts a new mesh when the current one has faces in another material.
  void useMaterial(std::string name) {
    if (material_ == name) {
      return;
    }
    material_ = name;
    if (!hasMesh_ || (meshMaterial_ && *meshMaterial_ != name && meshHasFaces_)) {
      startMesh(std::move(name));
    } else {
      meshMaterial_ = std::move(name);
    }
  }

  // A face, line or point statement of `count` corners or points.
  void addPrimitives(std::uint64_t count) {
    std::uint64_t primitives = 0;
    switch (kind_) {
      case Kind::face:
        primitives = count >= 3 ? count - 2 : count > 0 ? 1 : 0;
        break;
      case Kind::line:
        primitives = count >= 2 ? count - 1 : 0;
        break;
      default:
        primitives = count;
    }
    if (primitives == 0) {
      return;
    }
    if (!hasObject_) {
      createObject("defaultobject");
    }
    if (!meshHasFaces_) {
      meshHasFaces_ = true;
      budget_.charge(Measure::elements, 1);
    }
    budget_.charge(Measure::triangles, primitives);
  }

  memory::WorkBudget& budget_;
  std::uint64_t coloredVertices_ = 0;
  std::uint64_t plainVertices_ = 0;
  bool inStatement_ = false;
  Kind kind_ = Kind::skipped;
  std::uint64_t words_ = 0;
  bool inWord_ = false;
  bool commented_ = false;
  std::string text_;
  bool insideCurveSection_ = false;
  std::unordered_set<std::string> objectNames_;
  std::string activeGroup_;
  bool hasObject_ = false;
  std::optional<std::string> material_;
  bool hasMesh_ = false;
  std::optional<std::string> meshMaterial_;
  bool meshHasFaces_ = false;
};

}  // namespace

ObjImportFacts chargeObjImportEstimate(const std::filesystem::path& file,
                                       memory::WorkBudget& budget) {
  std::optional<import::detail::ModelFileStream> stream =
      orvanel::import::detail::ModelFileStream::open(file);
  if (!stream) {
    return {};
  }
  ObjImportTally tally(budget);
  while (std::optional<std::string_view> line = stream->nextLine()) {
    const bool continues = !line->empty() && line->back() == '\\';
    tally.addLine(continues ? line->substr(0, line->size() - 1) : *line, continues);
  }
  tally.finish();
  return ObjImportFacts{tally.someVerticesColored()};
}

}  // namespace orvanel::import::assimp::detail
