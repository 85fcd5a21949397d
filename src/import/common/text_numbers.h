#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvanel::import::detail {

/// The number of type T (float, double or a signed integer) a whole token spells: decimal, with
/// an optional sign (and for floating types a fraction, an exponent, "inf" or "nan"), rounded to
/// nearest; nothing when the token is anything else or out of range.
template <typename T>
std::optional<T> numberOfToken(std::string_view token) {
  if (!token.empty() && token.front() == '+') {
    token.remove_prefix(1);
  }
  T value{};
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (error != std::errc() || end != token.data() + token.size() || token.empty()) {
    return std::nullopt;
  }
  return value;
}

/// Whether `token` is `word` in any mix of upper and lower case (ASCII letters).
inline bool sameWordIgnoringCase(std::string_view token, std::string_view word) {
  if (token.size() != word.size()) {
    return false;
  }
  for (std::size_t i = 0; i < token.size(); ++i) {
    char c = token[i];
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    if (c != word[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace orvanel::import::detail
