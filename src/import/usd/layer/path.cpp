/*
 * Checks USD-style path text and answers questions about it. The private `PathSplitter` is a small
 * state machine: `readStart` reads the start of the path, then `state_` picks which reader
 * consumes the next element, recording each element as a [begin, end) span of the text. `Path`
 * keeps only its text, so each query splits the text again with `splitValid` and slices the text
 * by those spans. The append operations check `kind()` and then concatenate text. `appendPath`,
 * `stripVariantSelections` and `replacePrefix` walk `elements()` and pass each element string back
 * through `appendElementText`, which decides what to do from the element's first character.
 */
#include "import/usd/layer/path.h"

#include <functional>

namespace orvanel::import::usd {
namespace {

// Bytes of 0x80 and above count as letters, so UTF-8 multibyte names pass byte by byte without
// being decoded.
bool isIdentifierStart(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || u >= 0x80;
}

bool isIdentifierChar(char c) {
  return isIdentifierStart(c) || (c >= '0' && c <= '9');
}

bool isIdentifier(std::string_view text) {
  if (text.empty() || !isIdentifierStart(text.front())) {
    return false;
  }
  for (const char c : text) {
    if (!isIdentifierChar(c)) {
      return false;
    }
  }
  return true;
}

/// One element of a path's text: [begin, end) includes its leading '.', its braces or brackets.
struct Element {
  PathElementKind kind;
  std::size_t begin;
  std::size_t end;
};

// Returns `pos` unchanged when no identifier starts there, and callers test `end == pos` for
// "nothing read". For example, "ab1.c" from 0 gives 3.
std::size_t identifierEnd(std::string_view text, std::size_t pos) {
  if (pos >= text.size() || !isIdentifierStart(text[pos])) {
    return pos;
  }
  ++pos;
  while (pos < text.size() && isIdentifierChar(text[pos])) {
    ++pos;
  }
  return pos;
}

// Reads identifiers joined by ':'. "primvars:st" from 0 gives 11. "a:" or "a::b" gives back `pos`,
// so the whole name is rejected rather than cut short.
std::size_t propertyNameEnd(std::string_view text, std::size_t pos) {
  std::size_t end = identifierEnd(text, pos);
  if (end == pos) {
    return pos;
  }
  while (end < text.size() && text[end] == ':') {
    const std::size_t next = identifierEnd(text, end + 1);
    if (next == end + 1) {
      return pos;  // a ':' must be followed by another identifier
    }
    end = next;
  }
  return end;
}

// Declared ahead of `PathSplitter` because `readTarget` calls it again on the text inside
// brackets.
bool splitElements(std::string_view text, std::vector<Element>& out, bool allowTarget = true);

/// Reads path text element by element into `out`. Each step reads what may follow the last
/// element and returns false when the text is not a well-formed path there.
class PathSplitter {
 public:
  // Keeps references to `text` and `out`, so both must outlive the splitter.
  PathSplitter(std::string_view text, std::vector<Element>& out, bool allowTarget)
      : text_(text), out_(out), allowTarget_(allowTarget) {}

  // Each reader either advances `pos_` and sets `state_`, or fails. The loop succeeds only when
  // the text is used up. The readers reject a trailing '/' themselves. For example, "/A.b" gives
  // root, Prim "A" and Property ".b". "/A.b.c" fails because only '[' may follow a property.
  bool split() {
    out_.clear();
    if (text_.empty()) {
      return false;
    }
    if (const std::optional<bool> whole = readStart()) {
      return *whole;
    }
    while (pos_ < text_.size()) {
      bool wellFormed = false;
      switch (state_) {
        // Start is replaced before the loop, and Relational is the last element a path may have,
        // so any text left over in these states is ill formed.
        case After::Start:
        case After::Relational:
          return false;
        case After::Slash:
          wellFormed = readPrim();
          break;
        case After::PrimLike:
          wellFormed = readAfterPrimLike();
          break;
        case After::Property:
          wellFormed = readTarget();
          break;
        case After::Target:
          wellFormed = readRelationalProperty();
          break;
      }
      if (!wellFormed) {
        return false;
      }
    }
    return true;
  }

 private:
  // Names the last element read, which decides what may come next.
  enum class After { Start, Slash, PrimLike, Property, Target, Relational };

  // The path's start: the root, "." or ".." elements, or nothing before a relative prim name.
  // Nothing when more elements are to be read; else whether the whole text is well formed.
  std::optional<bool> readStart() {
    if (text_.front() == '/') {
      out_.push_back({PathElementKind::AbsoluteRoot, 0, 1});
      pos_ = 1;
      if (pos_ == text_.size()) {
        return true;
      }
      state_ = After::Slash;
    } else if (text_ == ".") {
      out_.push_back({PathElementKind::ReflexiveRelative, 0, 1});
      return true;
    } else if (text_.size() >= 2 && text_[0] == '.' && text_[1] == '.') {
      while (text_.substr(pos_, 2) == ".." &&
             (pos_ + 2 == text_.size() || text_[pos_ + 2] == '/')) {
        out_.push_back({PathElementKind::ParentRelative, pos_, pos_ + 2});
        pos_ += 2;
        if (pos_ == text_.size()) {
          return true;
        }
        ++pos_;  // the '/'
        if (pos_ == text_.size()) {
          return false;
        }
      }
      state_ = After::Slash;
    } else if (text_.front() == '.') {
      // For a path like ".attr", a zero-width reflexive element is added so that the property
      // follows a prim-like element.
      out_.push_back({PathElementKind::ReflexiveRelative, 0, 0});
      state_ = After::PrimLike;
    } else {
      // A relative prim name: no element is recorded yet, and `readPrim` reads from 0.
      state_ = After::Slash;
    }
    return std::nullopt;
  }

  bool readPrim() {
    const std::size_t end = identifierEnd(text_, pos_);
    if (end == pos_) {
      return false;
    }
    out_.push_back({PathElementKind::Prim, pos_, end});
    pos_ = end;
    state_ = After::PrimLike;
    return true;
  }

  // After a prim or a variant selection: a '/' and a child, a variant selection, or a property.
  bool readAfterPrimLike() {
    const char c = text_[pos_];
    // A '/' is allowed only after a prim. A child of a variant selection follows without one, and
    // a '/' after the zero-width '.' fails.
    if (c == '/' && out_.back().kind == PathElementKind::Prim) {
      ++pos_;
      if (pos_ == text_.size()) {
        return false;
      }
      state_ = After::Slash;
      return true;
    }
    if (c == '{' && (out_.back().kind == PathElementKind::Prim ||
                     out_.back().kind == PathElementKind::VariantSelection)) {
      return readVariantSelection();
    }
    if (c == '.') {
      return readPropertyName(PathElementKind::Property, After::Property);
    }
    return false;
  }

  // "{set=variant}"; a child prim may follow it without a '/'.
  bool readVariantSelection() {
    // Looks for the first '}' and the first '=' after the '{', and the '=' must come before the
    // '}'. In "{v=x}" the set is "v" and the selection is "x". "{v=}" passes because an empty
    // variant name is valid.
    const std::size_t close = text_.find('}', pos_);
    const std::size_t equals = text_.find('=', pos_);
    if (close == std::string_view::npos || equals == std::string_view::npos || equals > close) {
      return false;
    }
    if (!isValidVariantSetName(text_.substr(pos_ + 1, equals - pos_ - 1)) ||
        !isValidVariantName(text_.substr(equals + 1, close - equals - 1))) {
      return false;
    }
    out_.push_back({PathElementKind::VariantSelection, pos_, close + 1});
    pos_ = close + 1;
    // Otherwise the state stays PrimLike, so another "{...}" or a ".prop" may follow.
    if (pos_ < text_.size() && isIdentifierStart(text_[pos_])) {
      state_ = After::Slash;  // a child prim follows a variant selection without a '/'
    }
    return true;
  }

  // "[path]" after a property: a well-formed path that holds no target itself.
  bool readTarget() {
    // `allowTarget_` is false inside brackets, so a nested '[' fails. The first ']' closes the
    // target.
    if (text_[pos_] != '[' || !allowTarget_) {
      return false;
    }
    const std::size_t close = text_.find(']', pos_);
    if (close == std::string_view::npos) {
      return false;
    }
    std::vector<Element> inner;
    // Only validity matters here, so the inner elements are thrown away. "[]" fails because empty
    // text does not split.
    if (!splitElements(text_.substr(pos_ + 1, close - pos_ - 1), inner, false)) {
      return false;
    }
    out_.push_back({PathElementKind::Target, pos_, close + 1});
    pos_ = close + 1;
    state_ = After::Target;
    return true;
  }

  bool readRelationalProperty() {
    if (text_[pos_] != '.') {
      return false;
    }
    return readPropertyName(PathElementKind::RelationalProperty, After::Relational);
  }

  // Reads ".name" at the position as an element of `kind`, then expects what follows `next`;
  // false when no name follows the dot.
  bool readPropertyName(PathElementKind kind, After next) {
    // Reading starts after the dot, while the recorded span includes the dot.
    const std::size_t end = propertyNameEnd(text_, pos_ + 1);
    if (end == pos_ + 1) {
      return false;
    }
    out_.push_back({kind, pos_, end});
    pos_ = end;
    state_ = next;
    return true;
  }

  std::string_view text_;
  std::vector<Element>& out_;
  bool allowTarget_;
  std::size_t pos_ = 0;
  After state_ = After::Start;
};

/// Splits path text into its elements; false when the text is not a well-formed path.
/// `allowTarget` is false inside a target: targets do not nest.
bool splitElements(std::string_view text, std::vector<Element>& out, bool allowTarget) {
  return PathSplitter(text, out, allowTarget).split();
}

// The result of the split is ignored. Empty text gives no elements, which callers read as the
// Empty kind.
std::vector<Element> splitValid(const std::string& text) {
  std::vector<Element> elements;
  if (!text.empty()) {
    splitElements(text, elements);
  }
  return elements;
}

}  // namespace

bool isValidPrimName(std::string_view name) {
  return isIdentifier(name);
}

bool isValidPropertyName(std::string_view name) {
  // The whole name must be used up: "a:b" passes, "a:" and ":a" fail.
  return !name.empty() && propertyNameEnd(name, 0) == name.size();
}

bool isValidVariantSetName(std::string_view name) {
  // The first character is checked without '-', so a '-' is allowed only after it.
  if (name.empty() || !isIdentifierStart(name.front())) {
    return false;
  }
  for (const char c : name) {
    if (!isIdentifierChar(c) && c != '-') {
      return false;
    }
  }
  return true;
}

bool isValidVariantName(std::string_view name) {
  // Only one leading '.' is dropped. Both "" and "." pass.
  if (!name.empty() && name.front() == '.') {
    name.remove_prefix(1);
  }
  for (const char c : name) {
    if (!isIdentifierChar(c) && c != '|' && c != '-') {
      return false;
    }
  }
  return true;
}

Path Path::absoluteRoot() {
  return Path("/");
}
Path Path::reflexiveRelative() {
  return Path(".");
}

// After the check, the text is stored exactly as given.
std::optional<Path> Path::parse(std::string_view text) {
  std::vector<Element> elements;
  if (!splitElements(text, elements)) {
    return std::nullopt;
  }
  return Path(std::string(text));
}

PathElementKind Path::kind() const {
  // The text is split again on every call, so the cost grows with the text length. `primPath` and
  // `appendPath` call this repeatedly.
  const std::vector<Element> elements = splitValid(text_);
  return elements.empty() ? PathElementKind::Empty : elements.back().kind;
}

bool Path::isPrimOrVariantPath() const {
  switch (kind()) {
    case PathElementKind::AbsoluteRoot:
    case PathElementKind::ReflexiveRelative:
    case PathElementKind::Prim:
    case PathElementKind::VariantSelection:
      return true;
    default:
      return false;
  }
}

bool Path::isPropertyPath() const {
  const PathElementKind k = kind();
  return k == PathElementKind::Property || k == PathElementKind::RelationalProperty;
}

bool Path::containsVariantSelection() const {
  // A quick scan avoids splitting paths that have no braces.
  if (text_.find('{') == std::string::npos) {
    return false;  // every variant selection is written in braces
  }
  for (const Element& e : splitValid(text_)) {
    if (e.kind == PathElementKind::VariantSelection) {
      return true;
    }
  }
  return false;
}

std::string_view Path::name() const {
  const std::vector<Element> elements = splitValid(text_);
  if (elements.empty()) {
    return {};
  }
  const Element& last = elements.back();
  const std::string_view text(text_);
  // Tested first because this element can be zero-width and has no text to slice.
  if (last.kind == PathElementKind::ReflexiveRelative) {
    return ".";
  }
  if (last.kind == PathElementKind::Property || last.kind == PathElementKind::RelationalProperty) {
    // Drops the leading dot: "/A.primvars:st" gives "primvars:st".
    return text.substr(last.begin + 1, last.end - last.begin - 1);
  }
  return text.substr(last.begin, last.end - last.begin);
}

std::optional<std::pair<std::string, std::string>> Path::variantSelection() const {
  const std::vector<Element> elements = splitValid(text_);
  if (elements.empty() || elements.back().kind != PathElementKind::VariantSelection) {
    return std::nullopt;
  }
  // The body leaves out both braces. The splitter only records this element when an '=' lies
  // inside, so "/A{v=x}" gives ("v", "x").
  const std::string_view body(text_.data() + elements.back().begin + 1,
                              elements.back().end - elements.back().begin - 2);
  const std::size_t equals = body.find('=');
  return std::make_pair(std::string(body.substr(0, equals)), std::string(body.substr(equals + 1)));
}

Path Path::target() const {
  const std::vector<Element> elements = splitValid(text_);
  for (const Element& e : elements) {
    if (e.kind == PathElementKind::Target) {
      // Takes the first target and drops its brackets: "/A.rel[/B].x" gives "/B".
      return Path(text_.substr(e.begin + 1, e.end - e.begin - 2));
    }
  }
  return {};
}

Path Path::parent() const {
  const std::vector<Element> elements = splitValid(text_);
  if (elements.empty() || elements.back().kind == PathElementKind::AbsoluteRoot) {
    return {};
  }
  const Element& last = elements.back();
  if (last.kind == PathElementKind::ReflexiveRelative && elements.size() == 1) {
    return Path("..");
  }
  if (last.kind == PathElementKind::ParentRelative) {
    return Path(text_ + "/..");
  }
  // Traces: "/A/B" has last element begin 3 after a Prim, so cut becomes 2, giving "/A". "/A"
  // comes after the root, so cut stays 1, giving "/". "A" or ".x" cut at 0, giving ".". "../A"
  // gives "..". "/A{v=x}B" has no '/' to drop, giving "/A{v=x}".
  std::size_t cut = last.begin;
  if (last.kind == PathElementKind::Prim && elements.size() >= 2) {
    const PathElementKind before = elements[elements.size() - 2].kind;
    if (before == PathElementKind::Prim || before == PathElementKind::ParentRelative) {
      --cut;  // drop the '/' between the two
    }
  }
  if (cut == 0) {
    return Path(".");
  }
  return Path(text_.substr(0, cut));
}

Path Path::primPath() const {
  Path path = *this;
  // Climbs while the path ends in a property, target or relational property. For example,
  // "/A.rel[/B].x" goes to "/A.rel[/B]", then "/A.rel", then "/A".
  while (!path.isEmpty()) {
    const PathElementKind k = path.kind();
    if (k != PathElementKind::Property && k != PathElementKind::Target &&
        k != PathElementKind::RelationalProperty) {
      return path;
    }
    path = path.parent();
  }
  return path;
}

// Each string keeps its '.', braces or brackets, so it can be passed back to `appendElementText`.
// The zero-width reflexive element comes out as ".".
std::vector<std::string> Path::elements() const {
  std::vector<std::string> result;
  for (const Element& e : splitValid(text_)) {
    if (e.kind == PathElementKind::ReflexiveRelative) {
      result.emplace_back(".");
    } else {
      result.push_back(text_.substr(e.begin, e.end - e.begin));
    }
  }
  return result;
}

Path Path::stripVariantSelections() const {
  if (!containsVariantSelection()) {
    return *this;
  }
  // Rebuilds from the root or "." and leaves out selections, so "A{v=x}B" becomes "A/B".
  Path result = isAbsolute() ? absoluteRoot() : reflexiveRelative();
  for (const std::string& element : elements()) {
    if (element != "/" && element != "." && element.front() != '{') {
      result = result.appendElementText(element);
    }
  }
  return result;
}

Path Path::appendChild(std::string_view primName) const {
  if (!isValidPrimName(primName)) {
    return {};
  }
  // "/" + "A" gives "/A", and "." + "A" gives "A". A child of a variant selection needs no '/':
  // "/A{v=x}" + "B" gives "/A{v=x}B".
  switch (kind()) {
    case PathElementKind::AbsoluteRoot:
      return Path("/" + std::string(primName));
    case PathElementKind::ReflexiveRelative:
      return text_ == "." ? Path(std::string(primName)) : Path{};
    case PathElementKind::ParentRelative:
    case PathElementKind::Prim:
      return Path(text_ + "/" + std::string(primName));
    case PathElementKind::VariantSelection:
      return Path(text_ + std::string(primName));
    default:
      return {};
  }
}

Path Path::appendProperty(std::string_view propertyName) const {
  if (!isValidPropertyName(propertyName)) {
    return {};
  }
  // Only ".", a prim, a variant selection or a target takes a property. The root and ".." give the
  // empty path.
  switch (kind()) {
    case PathElementKind::ReflexiveRelative:
      return text_ == "." ? Path("." + std::string(propertyName)) : Path{};
    case PathElementKind::Prim:
    case PathElementKind::VariantSelection:
    case PathElementKind::Target:
      return Path(text_ + "." + std::string(propertyName));
    default:
      return {};
  }
}

Path Path::appendVariantSelection(std::string_view set, std::string_view selection) const {
  if (!isValidVariantSetName(set) || !isValidVariantName(selection)) {
    return {};
  }
  // Selections may follow each other: "/A{v=x}{w=y}".
  const PathElementKind k = kind();
  if (k != PathElementKind::Prim && k != PathElementKind::VariantSelection) {
    return {};
  }
  return Path(text_ + "{" + std::string(set) + "=" + std::string(selection) + "}");
}

Path Path::appendTarget(const Path& target) const {
  // Only a property takes a target, and that target may not itself end in a target or a relational
  // property.
  if (target.isEmpty() || kind() != PathElementKind::Property) {
    return {};
  }
  const PathElementKind k = target.kind();
  if (k == PathElementKind::Target || k == PathElementKind::RelationalProperty) {
    return {};
  }
  return Path(text_ + "[" + target.text_ + "]");
}

Path Path::appendElementText(std::string_view element) const {
  if (element.empty()) {
    return {};
  }
  // Checked before the '.' branch, which would otherwise read ".." as a property named ".".
  if (element == "..") {
    return appendPath(Path(".."));
  }
  if (element.front() == '{' && element.back() == '}') {
    const std::string_view body = element.substr(1, element.size() - 2);
    // The body is split at its first '='.
    const std::size_t equals = body.find('=');
    if (equals == std::string_view::npos) {
      return {};
    }
    return appendVariantSelection(body.substr(0, equals), body.substr(equals + 1));
  }
  if (element.front() == '.') {
    return appendProperty(element.substr(1));
  }
  if (element.front() == '[' && element.back() == ']') {
    const std::optional<Path> target = parse(element.substr(1, element.size() - 2));
    return target ? appendTarget(*target) : Path{};
  }
  return appendChild(element);
}

Path Path::appendPath(const Path& relative) const {
  if (isEmpty() || relative.isEmpty() || relative.isAbsolute()) {
    return {};
  }
  Path result = *this;
  // Relative paths such as ".x" start with "."; that element is skipped because `result` already
  // gives the base.
  for (const std::string& element : relative.elements()) {
    if (element == ".") {
      continue;
    }
    if (element == "..") {
      const PathElementKind k = result.kind();
      if (k == PathElementKind::AbsoluteRoot) {
        return {};  // climbs above the root
      }
      if (k == PathElementKind::ReflexiveRelative || k == PathElementKind::ParentRelative) {
        // "." + ".." gives "..", and ".." + ".." gives "../..".
        result = result.parent();
      } else if (k == PathElementKind::Prim || k == PathElementKind::VariantSelection) {
        // A variant selection stands for its prim: climb out of it, then to the parent.
        while (result.kind() == PathElementKind::VariantSelection) {
          result = result.parent();
        }
        result = result.parent();
        while (result.kind() == PathElementKind::VariantSelection) {
          result = result.parent();
        }
      } else {
        return {};
      }
      continue;
    }
    result = result.appendElementText(element);
    // One failed step makes the whole result empty.
    if (result.isEmpty()) {
      return {};
    }
  }
  return result;
}

Path Path::makeAbsolute(const Path& anchor) const {
  if (isEmpty() || isAbsolute()) {
    return *this;
  }
  // With anchor "/A/B", "../C" resolves through `appendPath` to "/A/C".
  if (!anchor.isAbsolute() || !anchor.isPrimOrVariantPath()) {
    return {};
  }
  return anchor.appendPath(*this);
}

bool Path::hasPrefix(const Path& prefix) const {
  if (prefix.isEmpty() || isEmpty()) {
    return false;
  }
  // Comparing whole element strings means "/A" is not a prefix of "/AB". Variant selections count
  // as elements, so "/A" is a prefix of "/A{v=x}B".
  const std::vector<std::string> mine = elements();
  const std::vector<std::string> theirs = prefix.elements();
  if (theirs.size() > mine.size()) {
    return false;
  }
  for (std::size_t i = 0; i < theirs.size(); ++i) {
    if (mine[i] != theirs[i]) {
      return false;
    }
  }
  return true;
}

Path Path::replacePrefix(const Path& oldPrefix, const Path& newPrefix) const {
  // An empty `newPrefix` gives the empty path even when nothing matches.
  if (newPrefix.isEmpty()) {
    return {};
  }
  const std::vector<std::string> mine = elements();
  if (mine.empty()) {
    return *this;
  }
  const bool replaced = hasPrefix(oldPrefix);
  const std::size_t skip = replaced ? oldPrefix.elements().size() : 0;
  // When the prefix does not match, the path is still rebuilt so that prefixes inside targets are
  // replaced. For example, "/X.rel[/A/B]" with "/A" → "/C" gives "/X.rel[/C/B]". With "/A/B.x",
  // two elements are skipped, and "/C" then gets "B" and ".x".
  Path result = replaced ? newPrefix : isAbsolute() ? absoluteRoot() : reflexiveRelative();
  for (std::size_t i = skip; i < mine.size(); ++i) {
    const std::string& element = mine[i];
    // These elements are skipped because `result` already starts with the root or ".".
    if (element == "/" || element == ".") {
      continue;
    }
    if (element.front() == '[') {
      // The brackets are dropped, and the target text is replaced recursively before it is
      // appended.
      const Path target = Path(element.substr(1, element.size() - 2));
      result = result.appendTarget(target.replacePrefix(oldPrefix, newPrefix));
    } else {
      result = result.appendElementText(element);
    }
    if (result.isEmpty()) {
      return {};
    }
  }
  return result;
}

std::size_t PathHash::operator()(const Path& path) const noexcept {
  // Hashes the same text that the defaulted `==` compares, so equal paths get equal hashes.
  return std::hash<std::string>{}(path.text());
}

}  // namespace orvanel::import::usd
