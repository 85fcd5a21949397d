#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvanel {

/// The parts of an RFC 3986 URI reference that the resource checks look at. Characters outside
/// the URI grammar (a blank, for example) are taken as if they were percent-encoded, as lenient
/// URL parsers do; only a reference whose first path segment holds a ":" without forming a
/// scheme does not parse.
struct UriReference {
  bool hasScheme = false;
  bool hasAuthority = false;  // begins with "//" after the scheme
  bool hasQuery = false;      // a "?" before any "#", even with nothing after it
  bool hasFragment = false;   // a "#", even with nothing after it
  std::string path;           // still percent-encoded
};

/// Splits `text` into the parts above; nothing when it does not parse.
std::optional<UriReference> parseUriReference(std::string_view text);

/// Removes the percent-encoding of `text`. Nothing when a "%" is not followed by two hexadecimal
/// digits or when the decoded bytes are not valid UTF-8.
std::optional<std::string> percentDecoded(std::string_view text);

}  // namespace orvanel
