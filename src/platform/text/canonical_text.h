#pragma once

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>

namespace orvanel::text {

/// Unicode text semantics for UTF-8 strings: canonically equivalent texts are equal, and order
/// goes by the Unicode scalar values of the canonically composed (NFC) form, which for ASCII is
/// plain byte order. Malformed UTF-8 is read as U+FFFD for each bad sequence.

/// The NFC form of `text`.
std::string nfc(std::string_view text);

/// True when the two texts are canonically equivalent ("é" precomposed equals "e" + U+0301).
bool canonicallyEqual(std::string_view left, std::string_view right);

/// Compares the NFC forms by Unicode scalar value.
std::strong_ordering canonicalCompare(std::string_view left, std::string_view right);

/// A hash consistent with canonicallyEqual.
std::size_t canonicalHash(std::string_view text);

/// Function objects for ordered and hashed containers keyed by text.
struct CanonicalLess {
  bool operator()(std::string_view left, std::string_view right) const {
    return canonicalCompare(left, right) < 0;
  }
};
struct CanonicalEqual {
  bool operator()(std::string_view left, std::string_view right) const {
    return canonicallyEqual(left, right);
  }
};
struct CanonicalHash {
  std::size_t operator()(std::string_view text) const { return canonicalHash(text); }
};

}  // namespace orvanel::text
