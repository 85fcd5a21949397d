#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvanel::text {

/// True when every byte of `text` is ASCII.
bool isAscii(std::string_view text);

/// `bytes` read as UTF-8 with every invalid sequence replaced by U+FFFD.
std::string decodeUtf8Lossy(std::string_view bytes);

/// The user-perceived characters (extended grapheme clusters) of the UTF-8 `text`, each as its
/// byte range, in order.
std::vector<std::string_view> graphemeClusters(std::string_view text);

/// True when the first code point of `cluster` has the Unicode White_Space property.
bool startsWithWhiteSpace(std::string_view cluster);

/// Full Unicode lower-casing (root locale) of the UTF-8 `text`.
std::string lowercased(std::string_view text);

}  // namespace orvanel::text
