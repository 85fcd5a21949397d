#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvanel::fs {

/// What a "\" means in a path a model file writes.
enum class Backslash {
  separator,  // tools on Windows write "\" between folders: it separates pieces as "/" does
  refused,    // no character of the format's paths (glTF URIs): the path is refused
};

/// What a "~" at the start of a path and a ":" in its first piece mean in a path a model file
/// writes.
enum class TildeAndColon {
  refused,              // a home folder ("~/a.png"), a drive ("C:") or a URL scheme: the path is
                        // refused, as written and (for a URI) once decoded
  writtenTildeRefused,  // MTL paths: a "~" written at the start is refused; once decoded, "~" and
                        // ":" are ordinary characters ("%7Etex.png" names the file "~tex.png")
  ordinary,             // glTF URIs: ordinary characters of file names ("~tri.bin")
};

/// The rules of one format for the relative paths it writes, where formats genuinely differ.
/// Everything else is one answer for every reader: a path that is empty, holds a NUL (also
/// percent-encoded), is absolute or names a host ("//host/a.png") is never followed as written,
/// and a URI reference with a scheme ("C:/a.png" and "file:a.png" alike) never is.
struct RelativePathRules {
  /// The path is a relative URI reference (glTF and MTL resource paths, the URLs of SCN
  /// archives): a scheme, a host, a query or a fragment refuses it, and its percent escapes are
  /// decoded (an invalid escape refuses it). Otherwise a "%" is an ordinary character.
  bool uriReference = false;
  Backslash backslash = Backslash::separator;
  /// ".." pieces stay in the path, for the reader to resolve against the folder of the file that
  /// names it and to confine to its roots afterwards (MTL resources, USD layers and assets, SCN
  /// reference nodes, texture names). Otherwise (glTF URIs, USDZ entry names) any ".." refuses
  /// the path.
  bool parentStepsKept = true;
  /// What a leading "~" and a ":" in the first piece mean: refused by default.
  TildeAndColon tildeAndColon = TildeAndColon::refused;
};

/// Why a relative path is not followed as written.
enum class RelativePathRefusal {
  none,
  empty,            // nothing but "/" and "." pieces
  nulCharacter,     // a NUL, as written or percent-encoded
  absolute,         // begins with "/"
  host,             // begins with "//"
  driveLetter,      // "C:" before the first "/", where a ":" there is refused
  scheme,           // another ":" before the first "/", or a URI scheme
  homeFolder,       // begins with "~", where that is refused
  queryOrFragment,  // a URI with "?" or "#"
  invalidEscape,    // a "%" without two hexadecimal digits, or escapes that are not UTF-8
  backslash,        // a "\" where the format has none
  parentStep,       // a ".." where the format has none
};

/// A relative path as a model file wrote it, parsed: its pieces without empty and "." pieces
/// (".." pieces kept where the rules keep them), or why it is not followed as written.
struct RelativeResourcePath {
  std::vector<std::string> pieces;
  RelativePathRefusal refusal = RelativePathRefusal::none;

  bool followable() const { return refusal == RelativePathRefusal::none; }
  /// The pieces joined with "/" ("" when refused).
  std::string text() const;
  std::filesystem::path path() const { return text(); }
};

/// Parses `written` by `rules`. Never throws for any input.
RelativeResourcePath parseRelativeResourcePath(std::string_view written,
                                               const RelativePathRules& rules);

/// The file name a path as written ends in, for the look-up by file name of a path that is not
/// followed as written: its last piece, decoded where the rules take URIs, a backslash counted as
/// a separator where they say so. Empty or "." or ".." when it has none.
std::filesystem::path writtenFileName(std::string_view written, const RelativePathRules& rules);

}  // namespace orvanel::fs
