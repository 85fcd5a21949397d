#include "platform/fs/relative_resource_path.h"

#include <algorithm>

#include "platform/fs/uri_reference.h"

namespace orvanel::fs {
namespace {

using Refusal = RelativePathRefusal;

bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void separateWithSlashes(std::string& text, const RelativePathRules& rules) {
  if (rules.backslash == Backslash::separator) {
    std::replace(text.begin(), text.end(), '\\', '/');
  }
}

// The path part of a relative URI reference, decoded; or why there is none.
Refusal decodeUriPath(std::string& text) {
  const std::optional<UriReference> reference = parseUriReference(text);
  if (!reference || reference->hasScheme) {
    const bool drive = text.size() >= 2 && isAsciiLetter(text[0]) && text[1] == ':';
    return drive ? Refusal::driveLetter : Refusal::scheme;
  }
  if (reference->hasAuthority) {
    return Refusal::host;
  }
  if (reference->hasQuery || reference->hasFragment) {
    return Refusal::queryOrFragment;
  }
  std::optional<std::string> decoded = percentDecoded(reference->path);
  if (!decoded) {
    return Refusal::invalidEscape;
  }
  text = std::move(*decoded);
  return Refusal::none;
}

// Why the whole text (decoded, "\" turned into "/" where it separates) is no relative path.
Refusal refusalOfText(std::string_view text, const RelativePathRules& rules) {
  if (text.find('\0') != std::string_view::npos) {
    return Refusal::nulCharacter;
  }
  if (text.starts_with("//")) {
    return Refusal::host;
  }
  if (text.starts_with('/')) {
    return Refusal::absolute;
  }
  if (rules.backslash == Backslash::refused && text.find('\\') != std::string_view::npos) {
    return Refusal::backslash;
  }
  if (rules.tildeAndColon != TildeAndColon::refused) {
    return Refusal::none;  // a decoded "~" or ":" is an ordinary character of a file name
  }
  // Also after decoding: the path a URI names is judged as the same path written plainly.
  if (text.starts_with('~')) {
    return Refusal::homeFolder;
  }
  const std::string_view first = text.substr(0, text.find('/'));
  if (first.size() >= 2 && isAsciiLetter(first[0]) && first[1] == ':') {
    return Refusal::driveLetter;
  }
  if (first.find(':') != std::string_view::npos) {
    return Refusal::scheme;
  }
  return Refusal::none;
}

}  // namespace

std::string RelativeResourcePath::text() const {
  std::string joined;
  for (const std::string& piece : pieces) {
    if (!joined.empty()) {
      joined.push_back('/');
    }
    joined.append(piece);
  }
  return joined;
}

RelativeResourcePath parseRelativeResourcePath(std::string_view written,
                                               const RelativePathRules& rules) {
  RelativeResourcePath result;
  const auto refuse = [&](Refusal why) {
    result.pieces.clear();
    result.refusal = why;
    return result;
  };
  if (written.find('\0') != std::string_view::npos) {
    return refuse(Refusal::nulCharacter);
  }
  std::string text(written);
  separateWithSlashes(text, rules);
  if (rules.tildeAndColon != TildeAndColon::ordinary && text.starts_with('~')) {
    return refuse(Refusal::homeFolder);  // a shell's home folder, as written
  }
  if (rules.uriReference) {
    if (const Refusal why = decodeUriPath(text); why != Refusal::none) {
      return refuse(why);
    }
    separateWithSlashes(text, rules);
  }
  if (const Refusal why = refusalOfText(text, rules); why != Refusal::none) {
    return refuse(why);
  }

  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    std::string piece = text.substr(start, end - start);
    if (piece == ".." && !rules.parentStepsKept) {
      return refuse(Refusal::parentStep);
    }
    if (!piece.empty() && piece != ".") {
      result.pieces.push_back(std::move(piece));
    }
    start = end + 1;
  }
  if (result.pieces.empty()) {
    return refuse(Refusal::empty);
  }
  return result;
}

std::filesystem::path writtenFileName(std::string_view written, const RelativePathRules& rules) {
  std::string text(written);
  if (rules.uriReference) {
    text = percentDecoded(text).value_or(text);
  }
  separateWithSlashes(text, rules);
  return std::filesystem::path(text).filename();
}

}  // namespace orvanel::fs
