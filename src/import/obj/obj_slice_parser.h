#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace orvanel::loaders::detail {

/// The longest line the general importer reads whole (it cuts a longer one).
constexpr std::size_t kObjLongestLine = 4000;

/// What one slice of an OBJ file's lines holds, parsed as far as it can be without knowing the
/// lines before it, for a pass in file order to apply: the numbers of vertex data, the index
/// numbers of face corners as written, and the other statements as text.
struct ObjSliceRecords {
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
    /// texture-coordinate (0 for none) and normal index numbers as `faceIndexNumber` reads them.
    faces,
    /// Lines for the pass in file order to read whole (objects, groups, material switches and
    /// libraries), one per entry of `statements`.
    statements,
    /// A line the general importer must read: the file goes to it when the pass gets here.
    /// Always the last run; the lines after it in the slice are not parsed.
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
  /// Views into the text that was parsed.
  std::vector<std::string_view> statements;

  /// Empties every list, keeping the storage for the next slice.
  void clear();
};

/// Parses the lines of `text` (each ending with a line break, the last one perhaps without; a
/// carriage return before a line break is dropped) into `records` (cleared first). A line that
/// the general importer must read, whatever came before it, ends the slice with a refusal run:
/// one longer than the importer's line buffer, with control characters or backslashes, points,
/// lines and curves, vertex data and faces not of the kind our reader takes, numbers the importer
/// cannot read, and malformed face corners.
void parseObjSlice(std::string_view text, ObjSliceRecords& records);

}  // namespace orvanel::loaders::detail
