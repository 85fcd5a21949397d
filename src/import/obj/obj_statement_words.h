#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvanel::import::obj::detail {

/// Thrown while an OBJ file is read when it uses something our reader does not reproduce
/// exactly; the file then goes to the general importer.
struct NeedsGeneralImporter {};

[[noreturn]] inline void needsGeneralImporter() {
  throw NeedsGeneralImporter{};
}

/// The characters that separate the words of an OBJ statement.
constexpr bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

/// The blank-separated words of a line of an OBJ file (the first `kKept` of them, and how many
/// there are). Throws `NeedsGeneralImporter` on control characters other than tabs and on
/// backslashes (the general importer reads some control characters as line breaks, and a
/// backslash before one as a line continuation).
class LineWords {
 public:
  // Enough for a vertex with a colour: "v x y z r g b".
  static constexpr std::size_t kKept = 7;

  explicit LineWords(std::string_view line);

  std::size_t size() const { return count_; }
  /// The word at `index`, or an empty view past the kept words.
  std::string_view operator[](std::size_t index) const {
    return index < kKept ? words_[index] : std::string_view();
  }

 private:
  std::array<std::string_view, kKept> words_{};
  std::size_t count_ = 0;
};

/// The number a face index spells: one-based, or negative to count back from the end. Throws
/// `NeedsGeneralImporter` for an index written with a plus sign or leading zeros (the importer
/// reads those differently), for zero, and for more than nine digits.
std::int32_t faceIndexNumber(std::string_view text);

/// The zero-based element the face index `number` (from `faceIndexNumber`) names among the
/// `count` elements read so far; nothing for zero and for one beyond them.
std::optional<std::size_t> faceIndexElement(std::int32_t number, std::size_t count);

/// `faceIndexElement`, throwing `NeedsGeneralImporter` where it names no element (one beyond the
/// elements read so far, which the importer, checking only at the end of the file, may still
/// accept).
std::size_t resolvedIndex(std::int32_t number, std::size_t count);

}  // namespace orvanel::import::obj::detail
