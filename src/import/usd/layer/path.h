#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvanel::import::usd {

/// What the last element of a path names.
enum class PathElementKind {
  Empty,              // the empty path
  AbsoluteRoot,       // "/"
  ReflexiveRelative,  // "."
  ParentRelative,     // ".." (possibly repeated: "../..")
  Prim,               // "/A/B", "B"
  VariantSelection,   // "/A{set=sel}" (an empty selection names the variant set itself)
  Property,           // "/A.attr", "/A.primvars:st"
  Target,             // "/A.rel[/B]"
  RelationalProperty  // "/A.rel[/B].attr"
};

/// A scene-description path: absolute or relative prim paths, variant selections, property
/// paths and relationship targets, held as canonical text. Paths are plain values, cheap to
/// copy and compare; the empty path stands for "no path" and is what every operation returns
/// when its input is not a valid path.
class Path {
 public:
  /// The empty path.
  Path() = default;

  /// "/".
  static Path absoluteRoot();
  /// ".".
  static Path reflexiveRelative();

  /// Parses path text such as "/World/Mesh.points", "/A{v=x}B", "../Sibling" or
  /// "/A.rel[/B].attr"; returns nothing when the text is not a well-formed path.
  static std::optional<Path> parse(std::string_view text);

  const std::string& text() const noexcept { return text_; }
  bool isEmpty() const noexcept { return text_.empty(); }
  bool isAbsolute() const noexcept { return !text_.empty() && text_.front() == '/'; }
  bool isAbsoluteRoot() const noexcept { return text_ == "/"; }

  PathElementKind kind() const;
  /// A path whose last element is a prim (the absolute root excluded).
  bool isPrimPath() const { return kind() == PathElementKind::Prim; }
  /// A prim path, the absolute root, "." or a variant selection: anything a prim-like spec can
  /// live at or a child prim can be appended to.
  bool isPrimOrVariantPath() const;
  bool isPropertyPath() const;
  /// True when any element of the path is a variant selection.
  bool containsVariantSelection() const;

  /// The last element's name: a prim or property name ("points", "primvars:st"), the variant
  /// set's selection text "{set=sel}", the target text "[/B]", "/" or ".."; "" for the empty path.
  std::string_view name() const;
  /// For a variant selection path, its set and selection; otherwise nothing.
  std::optional<std::pair<std::string, std::string>> variantSelection() const;
  /// For a target path, the target; otherwise the empty path.
  Path target() const;

  /// The path with its last element removed: "/A/B" → "/A", "/A.x" → "/A", "/A{v=s}" → "/A",
  /// "/A" → "/", "A" → ".", "." → "..", ".." → "../..", "/" → empty.
  Path parent() const;
  /// The prim (or variant selection) part of a property or target path; the path itself when it
  /// names a prim; the empty path for the empty path.
  Path primPath() const;
  /// "/A{v=x}B{w=y}C.attr" → "/A/B/C.attr".
  Path stripVariantSelections() const;

  /// The elements of the path, in order: "/", "..", prim and property names, "{set=sel}",
  /// "[target]". Relative paths start with their first element (or ".").
  std::vector<std::string> elements() const;

  Path appendChild(std::string_view primName) const;
  Path appendProperty(std::string_view propertyName) const;
  Path appendVariantSelection(std::string_view set, std::string_view selection) const;
  Path appendTarget(const Path& target) const;
  /// Appends one element as written in path text: a prim name, "{set=sel}", ".prop", "[target]"
  /// (the form a path table stores element by element), or "..".
  Path appendElementText(std::string_view element) const;
  /// Appends a relative path: "/A" + "B/C.x" → "/A/B/C.x", "/A/B" + "../C" → "/A/C".
  Path appendPath(const Path& relative) const;

  /// Resolves a relative path against an absolute anchor (a prim or variant path); an absolute
  /// path is returned unchanged. Gives the empty path when the anchor is not absolute or the
  /// relative path climbs above the root.
  Path makeAbsolute(const Path& anchor) const;
  /// True when `prefix` is this path or an ancestor of it, element by element.
  bool hasPrefix(const Path& prefix) const;
  /// Replaces the prefix `oldPrefix` by `newPrefix` (in targets too); the path itself when it
  /// does not start with `oldPrefix`.
  Path replacePrefix(const Path& oldPrefix, const Path& newPrefix) const;

  friend bool operator==(const Path&, const Path&) = default;
  friend auto operator<=>(const Path& a, const Path& b) { return a.text_ <=> b.text_; }

 private:
  explicit Path(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

struct PathHash {
  std::size_t operator()(const Path& path) const noexcept;
};

/// True for a prim name: an identifier ([A-Za-z_][A-Za-z0-9_]*, UTF-8 letters allowed).
bool isValidPrimName(std::string_view name);
/// True for a property name: identifiers joined by ':' ("primvars:st:indices").
bool isValidPropertyName(std::string_view name);
/// True for a variant set name (an identifier, '-' allowed after the first character).
bool isValidVariantSetName(std::string_view name);
/// True for a variant name: letters, digits, '_', '|', '-', optionally starting with '.';
/// the empty name is allowed (it names the variant set).
bool isValidVariantName(std::string_view name);

}  // namespace orvanel::import::usd
