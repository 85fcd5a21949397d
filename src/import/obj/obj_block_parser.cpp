#include "import/obj/obj_block_parser.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "import/obj/obj_importer_rules.h"
#include "import/obj/obj_statement_words.h"
#include "platform/memory/huge_page_advice.h"

namespace orvanel::import::obj::detail {
namespace {

using Kind = ObjBlockRecords::Kind;

class BlockParser {
 public:
  explicit BlockParser(ObjBlockRecords& records) : records_(records) {}

  void parse(std::string_view text) {
    try {
      while (!text.empty()) {
        std::string_view line = nextLine(text);
        if (continued(line)) {
          parseLine(joinedLine(line, text));
          continue;
        }
        if (!line.empty() && line.back() == '\r') {
          line.remove_suffix(1);
        }
        parseLine(line);
      }
    } catch (const NeedsGeneralImporter&) {
      add(Kind::refusal);
    }
  }

 private:
  // Takes the next line off the front of `text`, without its line break.
  static std::string_view nextLine(std::string_view& text) {
    const void* found = std::memchr(text.data(), '\n', text.size());
    const std::size_t length =
        found == nullptr ? text.size()
                         : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    const std::string_view line = text.substr(0, length);
    text.remove_prefix(found == nullptr ? length : length + 1);
    return line;
  }

  // Whether a line (without its line break) is continued by the next: it ends with a backslash,
  // or with a backslash and a carriage return. Takes the backslash (and the carriage return)
  // off the line when it is.
  static bool continued(std::string_view& line) {
    if (!continuesLine(line, line.size())) {
      return false;
    }
    line.remove_suffix(line.back() == '\\' ? 1 : 2);
    return true;
  }

  // The line `first` (its backslash taken off) joined with the lines that continue it, taken
  // off the front of `text`; a continuation at the end of the text joins nothing. The importer
  // copies the first character after a continuation whatever it is, so a continuation followed
  // by an empty line or by a backslash is left to it.
  std::string_view joinedLine(std::string_view first, std::string_view& text) {
    std::string& joined = records_.joinedLines.emplace_back(first);
    while (!text.empty()) {
      if (text.front() == '\n' || text.front() == '\r' || text.front() == '\\') {
        needsGeneralImporter();
      }
      std::string_view line = nextLine(text);
      const bool more = continued(line);
      if (!more && !line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
      }
      joined += line;
      if (joined.size() > kObjLongestLine) {
        needsGeneralImporter();
      }
      if (!more) {
        break;
      }
    }
    return joined;
  }

  void parseLine(std::string_view line) {
    if (line.size() > kObjLongestLine) {
      needsGeneralImporter();
    }
    const LineWords words(line);
    if (line.empty()) {
      return;
    }
    switch (line.front()) {
      case 'v':
        parseVertexData(line, words);
        break;
      case 'f':
        parseFace(line, words);
        break;
      case 'p':
        parsePoints(line, words);
        break;
      case 'l':
      case 'c':
        needsGeneralImporter();
      case 'u':
        if (words[0] == "usemtl") {
          addStatement(line);
        }
        break;
      case 'm':
        if (words[0] == "mtllib") {
          addStatement(line);
        }
        break;
      case 'g':
      case 'o':
        addStatement(line);
        break;
      default:
        // Comments, smoothing groups and anything else the importer skips.
        break;
    }
  }

  void add(Kind kind) {
    if (!records_.runs.empty() && records_.runs.back().kind == kind) {
      ++records_.runs.back().count;
    } else {
      records_.runs.push_back({kind, 1});
    }
  }

  void addStatement(std::string_view line) {
    records_.statements.push_back(line);
    add(Kind::statements);
  }

  void parseVertexData(std::string_view line, const LineWords& words) {
    if (line.size() < 2) {
      needsGeneralImporter();
    }
    if (isBlank(line[1])) {
      parseVertex(words);
    } else if (words[0] == "vn") {
      readNumbers(words, 3, records_.normals);
      add(Kind::normals);
    } else if (words[0] == "vt") {
      if (words.size() != 3 && words.size() != 4) {
        needsGeneralImporter();
      }
      float* texcoord = readNumbers(words, words.size() - 1, records_.texcoords);
      // The importer reads texture coordinates that are not numbers as zero.
      for (std::size_t i = 0; i < 3; ++i) {
        if (!std::isfinite(texcoord[i])) {
          texcoord[i] = 0.0f;
        }
      }
      add(Kind::texcoords);
    } else {
      needsGeneralImporter();
    }
  }

  // A vertex may carry a colour ("v x y z r g b", as scanners write point clouds), kept when it
  // is within 0 ... 1 (else the importer decides).
  void parseVertex(const LineWords& words) {
    if (words.size() != 7) {
      readNumbers(words, 3, records_.positions);
      add(Kind::positions);
      return;
    }
    float read[6];
    for (std::size_t i = 0; i < 6; ++i) {
      read[i] = number(words[i + 1]);
    }
    for (std::size_t i = 3; i < 6; ++i) {
      if (!(read[i] >= 0.0f && read[i] <= 1.0f)) {
        needsGeneralImporter();
      }
    }
    memory::reserveGrowing(records_.coloredPositions, 6);
    records_.coloredPositions.insert(records_.coloredPositions.end(), read, read + 6);
    add(Kind::coloredPositions);
  }

  // The number the importer reads from a word of a vertex statement.
  static float number(std::string_view word) {
    std::optional<float> number;
    if (objImporterCountsAsNumber(word)) {
      number = objImporterNumber(word);
    }
    if (!number) {
      needsGeneralImporter();
    }
    return *number;
  }

  // Appends `count` numbers (and zeros up to three) to `values`; returns where they start.
  static float* readNumbers(const LineWords& words, std::size_t count, std::vector<float>& values) {
    if (words.size() != count + 1) {
      needsGeneralImporter();
    }
    float read[3] = {0.0f, 0.0f, 0.0f};
    for (std::size_t i = 0; i < count; ++i) {
      read[i] = number(words[i + 1]);
    }
    memory::reserveGrowing(values, 3);
    values.insert(values.end(), read, read + 3);
    return values.data() + values.size() - 3;
  }

  // Triangles and quadrilaterals whose corners name a position, and perhaps a texture
  // coordinate and a normal ("1", "1/3", "1//2", "1/3/2").
  void parseFace(std::string_view line, const LineWords& words) {
    if (line.size() < 2 || !isBlank(line[1]) || words.size() < 4 || words.size() > 5) {
      needsGeneralImporter();
    }
    const std::size_t count = words.size() - 1;
    std::int32_t face[1 + 4 * 3];
    face[0] = static_cast<std::int32_t>(count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::string_view word = words[i + 1];
      std::int32_t* corner = face + 1 + i * 3;
      const std::size_t firstSlash = word.find('/');
      corner[0] = faceIndexNumber(word.substr(0, firstSlash));
      corner[1] = 0;
      corner[2] = 0;
      if (firstSlash == std::string_view::npos) {
        continue;
      }
      const std::size_t secondSlash = word.find('/', firstSlash + 1);
      const std::string_view texcoord = word.substr(firstSlash + 1, secondSlash - firstSlash - 1);
      if (secondSlash == std::string_view::npos) {
        corner[1] = faceIndexNumber(texcoord);
        continue;
      }
      if (word.find('/', secondSlash + 1) != std::string_view::npos) {
        needsGeneralImporter();
      }
      corner[1] = texcoord.empty() ? 0 : faceIndexNumber(texcoord);
      corner[2] = faceIndexNumber(word.substr(secondSlash + 1));
    }
    memory::reserveGrowing(records_.faces, 1 + count * 3);
    records_.faces.insert(records_.faces.end(), face, face + 1 + count * 3);
    add(Kind::faces);
  }

  // Points: "p" and one or more position index numbers.
  void parsePoints(std::string_view line, const LineWords& words) {
    if (line.size() < 2 || !isBlank(line[1]) || words.size() < 2) {
      needsGeneralImporter();
    }
    const std::size_t countAt = records_.points.size();
    records_.points.push_back(0);
    std::size_t at = 1;
    for (;;) {
      while (at < line.size() && isBlank(line[at])) {
        ++at;
      }
      if (at == line.size()) {
        break;
      }
      const std::size_t start = at;
      while (at < line.size() && !isBlank(line[at])) {
        ++at;
      }
      memory::reserveGrowing(records_.points, 1);
      records_.points.push_back(faceIndexNumber(line.substr(start, at - start)));
    }
    records_.points[countAt] = static_cast<std::int32_t>(records_.points.size() - countAt - 1);
    add(Kind::points);
  }

  ObjBlockRecords& records_;
};

}  // namespace

void ObjBlockRecords::clear() {
  runs.clear();
  positions.clear();
  coloredPositions.clear();
  normals.clear();
  texcoords.clear();
  faces.clear();
  points.clear();
  statements.clear();
  joinedLines.clear();
}

void parseObjBlock(std::string_view text, ObjBlockRecords& records) {
  records.clear();
  BlockParser(records).parse(text);
}

}  // namespace orvanel::import::obj::detail
