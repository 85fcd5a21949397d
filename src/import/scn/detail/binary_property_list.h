#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvanel::import::scn::detail {

/// The kinds of object a binary property list holds.
enum class PlistType {
  null,
  boolean,
  integer,
  real,
  date,
  data,
  asciiString,
  utf16String,
  uid,
  array,
  set,
  dictionary,
};

/// A strict reader of binary property lists ("bplist00"). The header, the trailer, every entry of
/// the offset table and each object's header (its kind and the extent of its payload) are checked
/// against the bytes present when the list is opened; objects are then read on demand, straight
/// from the bytes, so the reader keeps nothing per object and an object that many references
/// share costs nothing more. Object references are indices checked against the object count;
/// containers are never walked recursively here, so cycles between objects cannot make a reader
/// loop. Every failure throws ArchiveProblem.
class BinaryPropertyList {
 public:
  /// Reads the list's structure; `bytes` must outlive the list.
  explicit BinaryPropertyList(std::span<const std::uint8_t> bytes);

  /// Index of the top object.
  std::size_t top() const { return top_; }
  std::size_t objectCount() const { return objectCount_; }

  PlistType type(std::size_t object) const { return objectAt(object).type; }

  /// Numbers: integer (and boolean) objects as integers, reals and dates as doubles.
  std::optional<std::int64_t> integer(std::size_t object) const;
  std::optional<double> real(std::size_t object) const;
  std::optional<bool> boolean(std::size_t object) const;
  /// A UID object's value.
  std::optional<std::uint64_t> uid(std::size_t object) const;
  /// A string object as UTF-8 (UTF-16 strings are converted; an unpaired surrogate becomes
  /// U+FFFD).
  std::optional<std::string> string(std::size_t object) const;
  /// The length of a string object in bytes (ASCII) or UTF-16 units, 0 for other kinds.
  std::size_t stringLength(std::size_t object) const;
  /// True when the object is a string equal to `text` (compared without allocating for ASCII).
  bool stringEquals(std::size_t object, std::string_view text) const;
  /// A data object's bytes.
  std::optional<std::span<const std::uint8_t>> data(std::size_t object) const;

  /// Number of members of an array or set, or of entries of a dictionary (0 for other kinds).
  std::size_t count(std::size_t object) const;
  /// Member i of an array or set.
  std::size_t member(std::size_t object, std::size_t i) const;
  /// Key and value of entry i of a dictionary.
  std::size_t key(std::size_t object, std::size_t i) const;
  std::size_t value(std::size_t object, std::size_t i) const;
  /// The value of the first entry whose key is the string `key`, or nothing. Lookups in one
  /// dictionary are served from an index built on the first lookup.
  std::optional<std::size_t> lookup(std::size_t object, std::string_view key) const;

 private:
  struct Object {
    PlistType type = PlistType::null;
    // Payload position and length (elements for containers and strings, bytes for the rest).
    std::size_t offset = 0;
    std::size_t length = 0;
  };

  // The header of object i, read from the offset table and the object's bytes (nothing is kept
  // per object, so memory does not grow with the object count).
  Object objectAt(std::size_t object) const;
  Object readObjectHeader(std::size_t offset) const;
  std::size_t readReference(std::size_t position) const;

  std::span<const std::uint8_t> bytes_;
  std::size_t objectCount_ = 0;
  std::size_t offsetSize_ = 0;
  std::size_t referenceSize_ = 0;
  std::size_t top_ = 0;
  std::size_t objectAreaEnd_ = 0;
  mutable std::unordered_map<std::size_t, std::unordered_map<std::string, std::size_t>> indexes_;
};

}  // namespace orvanel::import::scn::detail
