#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace orvanel::import::obj::detail {

/// The longest line the general importer reads whole (it cuts a longer one).
constexpr std::size_t kObjLongestLine = 4000;

/// What a block of an OBJ file's lines holds, parsed as far as it can be without knowing the
/// lines before it, for a pass in file order to apply: the numbers of vertex data, the index
/// numbers of face corners as written, and the other statements as text.
struct ObjBlockRecords {
  enum class Kind : std::uint8_t {
    /// Vertices of three numbers: three floats each in `positions`.
    positions,
    /// Vertices with a colour within 0 ... 1: six floats each (x y z r g b) in `coloredPositions`.
    coloredPositions,
    /// Three floats each in `normals`.
    normals,
    /// Three floats each in `texcoords` (zeros for a missing third one and for numbers that are
    /// not finite, as the importer reads them).
    texcoords,
    /// Triangles and quadrilaterals in `faces`: the corner count, then per corner the position,
    /// texture-coordinate and normal index numbers as `faceIndexNumber` reads them (0 for a
    /// texture coordinate or normal the corner does not name).
    faces,
    /// Point statements ("p" and the position index numbers) in `points`: the number of points,
    /// then their position index numbers as `faceIndexNumber` reads them.
    points,
    /// Lines for the pass in file order to read whole (objects, groups, material switches and
    /// libraries), one per entry of `statements`.
    statements,
    /// A line the general importer must read: the file goes to it when the pass gets here.
    /// Always the last run; the lines after it in the block are not parsed.
    refusal,
  };

  /// Consecutive lines of one kind.
  struct Run {
    Kind kind;
    std::size_t count;
  };

  std::vector<Run> runs;
  std::vector<float> positions;
  std::vector<float> coloredPositions;
  std::vector<float> normals;
  std::vector<float> texcoords;
  std::vector<std::int32_t> faces;
  std::vector<std::int32_t> points;
  /// Views into the text that was parsed, or into `joinedLines`.
  std::vector<std::string_view> statements;
  /// The lines made of several joined by line continuations (a deque, so that the views of
  /// `statements` stay valid as lines are added).
  std::deque<std::string> joinedLines;

  /// Empties every list, keeping the storage for the next block.
  void clear();
};

/// Whether the line break at `at` in `text` continues its line: a backslash comes right before
/// it, or before the carriage return right before it.
constexpr bool continuesLine(std::string_view text, std::size_t at) {
  return (at >= 1 && text[at - 1] == '\\') ||
         (at >= 2 && text[at - 1] == '\r' && text[at - 2] == '\\');
}

/// Parses the lines of `text` (each ending with a line break, the last one perhaps without; a
/// carriage return before a line break is dropped) into `records` (cleared first). A line that
/// ends with a backslash (before its line break, or at the end of the text) is continued by the
/// next one: both are read as one line without the backslash and the line break between them.
/// A line that the general importer must read, whatever came before it, ends the block with a
/// refusal run: one longer than the importer's line buffer, with control characters or
/// backslashes, a continuation followed by an empty line or by one starting with a backslash
/// (which the importer joins otherwise), lines and curves, vertex data, faces and points not of
/// the kind our reader takes, numbers the importer cannot read, and malformed face corners.
void parseObjBlock(std::string_view text, ObjBlockRecords& records);

}  // namespace orvanel::import::obj::detail
