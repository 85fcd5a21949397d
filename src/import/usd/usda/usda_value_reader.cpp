/*
 * Turns USDA value text into Value objects. A type name is looked up in kTypeNames to get a
 * UsdaValueKind. withElementType maps that kind to a C++ type, and the readElement overload for
 * that type reads one element through the scanner. readTuple, readArray and the Vec, Quat and
 * Matrix overloads build compound values from single elements. readDictionary and readUntypedValue
 * recurse into each other and into readTypedValue, and each holds a DepthGuard so nesting is
 * bounded. Untyped lists are first read as a vector of Value and only afterwards narrowed to one
 * element type by collectSame.
 */
#include "import/usd/usda/usda_value_reader.h"
#include "platform/process/process_cancellation.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

namespace orvanel::import::usd::detail {
namespace {

struct NamedKind {
  std::string_view name;
  UsdaValueKind kind;
};

// findValueKind searches this table in order, and many role names share one kind: "point3f",
// "normal3f", "color3f" and "texCoord3f" all give Float3. "pathExpression" is read as a String,
// "frame4d" as Matrix4d, and "group" as Opaque.
constexpr std::array kTypeNames = {
    NamedKind{"bool", UsdaValueKind::Bool},
    NamedKind{"uchar", UsdaValueKind::UChar},
    NamedKind{"int", UsdaValueKind::Int},
    NamedKind{"uint", UsdaValueKind::UInt},
    NamedKind{"int64", UsdaValueKind::Int64},
    NamedKind{"uint64", UsdaValueKind::UInt64},
    NamedKind{"half", UsdaValueKind::Half},
    NamedKind{"float", UsdaValueKind::Float},
    NamedKind{"double", UsdaValueKind::Double},
    NamedKind{"timecode", UsdaValueKind::TimeCode},
    NamedKind{"string", UsdaValueKind::String},
    NamedKind{"token", UsdaValueKind::Token},
    NamedKind{"asset", UsdaValueKind::Asset},
    NamedKind{"pathExpression", UsdaValueKind::String},
    NamedKind{"half2", UsdaValueKind::Half2},
    NamedKind{"half3", UsdaValueKind::Half3},
    NamedKind{"half4", UsdaValueKind::Half4},
    NamedKind{"float2", UsdaValueKind::Float2},
    NamedKind{"float3", UsdaValueKind::Float3},
    NamedKind{"float4", UsdaValueKind::Float4},
    NamedKind{"double2", UsdaValueKind::Double2},
    NamedKind{"double3", UsdaValueKind::Double3},
    NamedKind{"double4", UsdaValueKind::Double4},
    NamedKind{"int2", UsdaValueKind::Int2},
    NamedKind{"int3", UsdaValueKind::Int3},
    NamedKind{"int4", UsdaValueKind::Int4},
    NamedKind{"point3h", UsdaValueKind::Half3},
    NamedKind{"point3f", UsdaValueKind::Float3},
    NamedKind{"point3d", UsdaValueKind::Double3},
    NamedKind{"normal3h", UsdaValueKind::Half3},
    NamedKind{"normal3f", UsdaValueKind::Float3},
    NamedKind{"normal3d", UsdaValueKind::Double3},
    NamedKind{"vector3h", UsdaValueKind::Half3},
    NamedKind{"vector3f", UsdaValueKind::Float3},
    NamedKind{"vector3d", UsdaValueKind::Double3},
    NamedKind{"color3h", UsdaValueKind::Half3},
    NamedKind{"color3f", UsdaValueKind::Float3},
    NamedKind{"color3d", UsdaValueKind::Double3},
    NamedKind{"color4h", UsdaValueKind::Half4},
    NamedKind{"color4f", UsdaValueKind::Float4},
    NamedKind{"color4d", UsdaValueKind::Double4},
    NamedKind{"texCoord2h", UsdaValueKind::Half2},
    NamedKind{"texCoord2f", UsdaValueKind::Float2},
    NamedKind{"texCoord2d", UsdaValueKind::Double2},
    NamedKind{"texCoord3h", UsdaValueKind::Half3},
    NamedKind{"texCoord3f", UsdaValueKind::Float3},
    NamedKind{"texCoord3d", UsdaValueKind::Double3},
    NamedKind{"quath", UsdaValueKind::Quath},
    NamedKind{"quatf", UsdaValueKind::Quatf},
    NamedKind{"quatd", UsdaValueKind::Quatd},
    NamedKind{"matrix2d", UsdaValueKind::Matrix2d},
    NamedKind{"matrix3d", UsdaValueKind::Matrix3d},
    NamedKind{"matrix4d", UsdaValueKind::Matrix4d},
    NamedKind{"frame4d", UsdaValueKind::Matrix4d},
    NamedKind{"opaque", UsdaValueKind::Opaque},
    NamedKind{"group", UsdaValueKind::Opaque},
    NamedKind{"dictionary", UsdaValueKind::Dictionary},
};

/// Calls `f(std::type_identity<T>{})` with the C++ type that holds one value of `kind`.
/// Opaque and Dictionary have no such type and are handled by the callers.
template <typename F>
Value withElementType(UsdaValueKind kind, F&& f) {
  // The lambda is instantiated for every type listed here, so each of these types needs a
  // readElement overload. readTypedValue returns before calling this for Opaque and Dictionary, so
  // the empty Value below is never produced through it.
  switch (kind) {
    case UsdaValueKind::Bool:
      return f(std::type_identity<bool>{});
    case UsdaValueKind::UChar:
      return f(std::type_identity<std::uint8_t>{});
    case UsdaValueKind::Int:
      return f(std::type_identity<std::int32_t>{});
    case UsdaValueKind::UInt:
      return f(std::type_identity<std::uint32_t>{});
    case UsdaValueKind::Int64:
      return f(std::type_identity<std::int64_t>{});
    case UsdaValueKind::UInt64:
      return f(std::type_identity<std::uint64_t>{});
    case UsdaValueKind::Half:
      return f(std::type_identity<Half>{});
    case UsdaValueKind::Float:
      return f(std::type_identity<float>{});
    case UsdaValueKind::Double:
      return f(std::type_identity<double>{});
    case UsdaValueKind::TimeCode:
      return f(std::type_identity<TimeCode>{});
    case UsdaValueKind::String:
      return f(std::type_identity<std::string>{});
    case UsdaValueKind::Token:
      return f(std::type_identity<Token>{});
    case UsdaValueKind::Asset:
      return f(std::type_identity<AssetPath>{});
    case UsdaValueKind::Half2:
      return f(std::type_identity<Vec2h>{});
    case UsdaValueKind::Half3:
      return f(std::type_identity<Vec3h>{});
    case UsdaValueKind::Half4:
      return f(std::type_identity<Vec4h>{});
    case UsdaValueKind::Float2:
      return f(std::type_identity<Vec2f>{});
    case UsdaValueKind::Float3:
      return f(std::type_identity<Vec3f>{});
    case UsdaValueKind::Float4:
      return f(std::type_identity<Vec4f>{});
    case UsdaValueKind::Double2:
      return f(std::type_identity<Vec2d>{});
    case UsdaValueKind::Double3:
      return f(std::type_identity<Vec3d>{});
    case UsdaValueKind::Double4:
      return f(std::type_identity<Vec4d>{});
    case UsdaValueKind::Int2:
      return f(std::type_identity<Vec2i>{});
    case UsdaValueKind::Int3:
      return f(std::type_identity<Vec3i>{});
    case UsdaValueKind::Int4:
      return f(std::type_identity<Vec4i>{});
    case UsdaValueKind::Quath:
      return f(std::type_identity<Quath>{});
    case UsdaValueKind::Quatf:
      return f(std::type_identity<Quatf>{});
    case UsdaValueKind::Quatd:
      return f(std::type_identity<Quatd>{});
    case UsdaValueKind::Matrix2d:
      return f(std::type_identity<Matrix2d>{});
    case UsdaValueKind::Matrix3d:
      return f(std::type_identity<Matrix3d>{});
    case UsdaValueKind::Matrix4d:
      return f(std::type_identity<Matrix4d>{});
    case UsdaValueKind::Opaque:
    case UsdaValueKind::Dictionary:
      break;
  }
  return {};
}

// One element of each type, as text writes it.
void readElement(UsdaScanner& s, std::string_view what, bool& out) {
  // A bool takes the keywords true and false or any number, with nonzero meaning true: "0" gives
  // false and "2.5" gives true.
  if (s.tryKeyword("true")) {
    out = true;
  } else if (s.tryKeyword("false")) {
    out = false;
  } else {
    out = s.readDouble(what) != 0.0;
  }
}
void readElement(UsdaScanner& s, std::string_view what, std::uint8_t& out) {
  // readInteger enforces the range, so the narrowing casts never truncate. "256" fails for uchar,
  // while "255.0" is accepted as 255.
  out = static_cast<std::uint8_t>(s.readInteger(what, 0, 255));
}
void readElement(UsdaScanner& s, std::string_view what, std::int32_t& out) {
  out = static_cast<std::int32_t>(s.readInteger(what, std::numeric_limits<std::int32_t>::min(),
                                                std::numeric_limits<std::int32_t>::max()));
}
void readElement(UsdaScanner& s, std::string_view what, std::uint32_t& out) {
  out =
      static_cast<std::uint32_t>(s.readInteger(what, 0, std::numeric_limits<std::uint32_t>::max()));
}
void readElement(UsdaScanner& s, std::string_view what, std::int64_t& out) {
  out = s.readInt64(what);
}
void readElement(UsdaScanner& s, std::string_view what, std::uint64_t& out) {
  out = s.readUInt64(what);
}
void readElement(UsdaScanner& s, std::string_view what, Half& out) {
  // A half is parsed at float precision and only then narrowed by floatToHalf.
  out = floatToHalf(s.readFloat(what));
}
void readElement(UsdaScanner& s, std::string_view what, float& out) {
  out = s.readFloat(what);
}
void readElement(UsdaScanner& s, std::string_view what, double& out) {
  out = s.readDouble(what);
}
void readElement(UsdaScanner& s, std::string_view what, TimeCode& out) {
  out.value = s.readDouble(what);
}
void readElement(UsdaScanner& s, std::string_view what, std::string& out) {
  out = s.readString(what);
}
void readElement(UsdaScanner& s, std::string_view what, Token& out) {
  // A token is written quoted, like a string; bare words are not read here.
  out.text = s.readString(what);
}
void readElement(UsdaScanner& s, std::string_view, AssetPath& out) {
  out.path = s.readAssetPath();
}

/// "(a, b, c)": exactly `count` elements, a trailing comma allowed.
template <typename T>
void readTuple(UsdaScanner& s, std::string_view what, T* out, std::size_t count) {
  // For count 3, "(1, 2, 3,)" reads three elements with commas between them, and the trailing
  // comma is taken by tryConsume. "(1, 2)" fails expecting a comma after 2, and "(1, 2, 3, 4)"
  // fails expecting ")".
  s.expect('(', "to open ", what);
  for (std::size_t i = 0; i < count; ++i) {
    readElement(s, what, out[i]);
    if (i + 1 < count) {
      s.expect(',', "between the components of ", what);
    }
  }
  s.tryConsume(',');
  s.expect(')', "to close ", what);
}

template <typename T, std::size_t N>
void readElement(UsdaScanner& s, std::string_view what, Vec<T, N>& out) {
  readTuple(s, what, out.values.data(), N);
}

template <typename T>
void readElement(UsdaScanner& s, std::string_view what, Quat<T>& out) {
  // The first of the four components becomes the real part, and the remaining three become the
  // imaginary part.
  std::array<T, 4> parts{};
  readTuple(s, what, parts.data(), 4);
  out.real = parts[0];
  out.imaginary = {parts[1], parts[2], parts[3]};
}

template <std::size_t N>
void readElement(UsdaScanner& s, std::string_view what, Matrix<N>& out) {
  // A matrix is an outer tuple of N row tuples, stored row by row at row * N. For matrix2d, "((1,
  // 0), (0, 1))" fills values[0..1] from the first row and values[2..3] from the second.
  s.expect('(', "to open ", what);
  for (std::size_t row = 0; row < N; ++row) {
    readTuple(s, what, out.values.data() + row * N, N);
    if (row + 1 < N) {
      s.expect(',', "between the rows of ", what);
    }
  }
  s.tryConsume(',');
  s.expect(')', "to close ", what);
}

// Lets readArray count '(' instead of ',' when estimating how many vector elements an array holds.
template <typename T>
struct IsVec : std::false_type {};
template <typename T, std::size_t N>
struct IsVec<Vec<T, N>> : std::true_type {};

template <typename T>
std::vector<T> readArray(UsdaScanner& s, std::string_view what) {
  std::vector<T> items;
  s.expect('[', "to open ", what);
  if (s.tryConsume(']')) {
    return items;
  }
  // Only element types of fixed size are reserved. The text up to the first ']' is scanned for the
  // separator.
  if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, Half> || IsVec<T>::value) {
    // Reserve what the separators up to the closing bracket promise, so large arrays are not
    // copied while they grow; at most one element per two bytes of text.
    const std::string_view rest = s.text().substr(s.offset());
    const std::string_view body = rest.substr(0, rest.find(']'));
    const char separator = IsVec<T>::value ? '(' : ',';
    // For "1, 2, 3" there are 2 commas, giving count + 1 = 3 and a cap of 7 / 2 + 1 = 4, so 3 is
    // reserved. For "(1,2),(3,4)" the count of '(' is 2, so 3 is reserved.
    const auto count = static_cast<std::size_t>(std::count(body.begin(), body.end(), separator));
    items.reserve(std::min(count + 1, body.size() / 2 + 1));
  }
  while (true) {
    // Checked once per element, so reading a huge array can be abandoned partway through.
    checkProcessCancellation();
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, Token> ||
                  std::is_same_v<T, AssetPath>) {
      // Only string, token and asset elements are counted against the scanner's item budget.
      s.countItem();
    }
    // std::vector<bool> hands out a proxy rather than a bool&, so the element is read into a local
    // variable and then pushed.
    if constexpr (std::is_same_v<T, bool>) {
      bool item = false;
      readElement(s, what, item);
      items.push_back(item);
    } else {
      readElement(s, what, items.emplace_back());
    }
    // A comma directly before ']' is allowed: "[1, 2,]" gives two items. "[1 2]" fails at the
    // expect for ']'.
    if (s.tryConsume(',')) {
      if (s.tryConsume(']')) {
        return items;
      }
      continue;
    }
    s.expect(']', "to close ", what);
    return items;
  }
}

/// Collects `values` into a std::vector<T> when every one of them holds a T.
template <typename T>
bool collectSame(std::vector<Value>& values, Value& out) {
  // Every value is checked before any is moved. When the type does not match, values stay intact
  // and the caller can try the next candidate type.
  for (const Value& value : values) {
    if (!value.is<T>()) {
      return false;
    }
  }
  std::vector<T> items;
  items.reserve(values.size());
  for (Value& value : values) {
    items.push_back(std::move(*value.getIf<T>()));
  }
  // out is written only on success, so a failed candidate leaves the caller's default in place.
  out = std::move(items);
  return true;
}

}  // namespace

// A linear scan needing an exact, case-sensitive match; "Float3" and "float3[]" both give nothing.
std::optional<UsdaValueKind> findValueKind(std::string_view typeName) {
  for (const NamedKind& named : kTypeNames) {
    if (named.name == typeName) {
      return named.kind;
    }
  }
  return std::nullopt;
}

Value readTypedValue(UsdaScanner& scanner, UsdaValueKind kind, bool isArray,
                     std::string_view typeName) {
  // None is accepted for every kind, Opaque and Dictionary included, before either is checked.
  if (scanner.tryKeyword("None")) {
    return ValueBlock{};
  }
  if (kind == UsdaValueKind::Opaque) {
    scanner.fail("a value of type \"" + std::string(typeName) + "\" cannot be authored");
  }
  if (kind == UsdaValueKind::Dictionary) {
    if (isArray) {
      scanner.fail("arrays of dictionaries are not a value type");
    }
    return readDictionary(scanner);
  }
  // The name is used only in messages. "float3" read as an array becomes "float3[]", and a name
  // that already ends in "[]" is left unchanged.
  std::string name(typeName);
  if (isArray && !name.ends_with("[]")) {
    name += "[]";
  }
  const std::string what = "a value of type \"" + name + "\"";
  // For an array, readArray<T> reads the whole bracketed list. Otherwise a default-constructed T
  // is filled by readElement. Either result converts to Value on return.
  return withElementType(kind, [&]<typename T>(std::type_identity<T>) -> Value {
    if (isArray) {
      return readArray<T>(scanner, what);
    }
    T value{};
    readElement(scanner, what, value);
    return value;
  });
}

Dictionary readDictionary(UsdaScanner& scanner) {
  // A "dictionary" entry reaches readDictionary again through readTypedValue, so each nested level
  // holds one more guard, and going past kMaxDepth fails.
  const UsdaScanner::DepthGuard depth(scanner);
  Dictionary dictionary;
  scanner.expect('{', "to open a dictionary");
  while (!scanner.tryConsume('}')) {
    // Without this check, an unclosed dictionary would be reported as a missing type name rather
    // than as an unclosed dictionary.
    if (scanner.atEnd()) {
      scanner.fail("a dictionary is not closed with \"}\"");
    }
    scanner.countItem();
    // Saved before reading, so an unknown type is reported at the start of its name and not after
    // it.
    const std::size_t typeOffset = scanner.tokenOffset();
    const std::string_view typeName = scanner.readIdentifier("a value type in a dictionary");
    const std::optional<UsdaValueKind> kind = findValueKind(typeName);
    if (!kind) {
      scanner.failAt(typeOffset, "unknown value type \"" + std::string(typeName) + "\"");
    }
    bool isArray = false;
    // An array type is written "float[]"; a '[' must be followed by ']' before the key.
    if (scanner.tryConsume('[')) {
      scanner.expect(']', "after \"[\" in an array type");
      isArray = true;
    }
    // A key is either a quoted string or a bare identifier.
    std::string key = scanner.peekString()
                          ? scanner.readString("a dictionary key")
                          : std::string(scanner.readIdentifier("a dictionary key"));
    scanner.expect('=', "after the dictionary key \"" + key + "\"");
    // When a key repeats, the later entry replaces the earlier one.
    dictionary.insert_or_assign(std::move(key), readTypedValue(scanner, *kind, isArray, typeName));
    // Any number of ';' may follow an entry, including none.
    while (scanner.tryConsume(';')) {
    }
  }
  return dictionary;
}

Value readUntypedValue(UsdaScanner& scanner) {
  const UsdaScanner::DepthGuard depth(scanner);
  // peek skips white space, so c is the first significant character. None is tested before the
  // identifier branch, which would otherwise read it as a Token.
  const char c = scanner.peek();
  if (scanner.tryKeyword("None")) {
    return ValueBlock{};
  }
  if (c == '"' || c == '\'') {
    return scanner.readString("a value");
  }
  if (c == '@') {
    return AssetPath{scanner.readAssetPath()};
  }
  if (c == '<') {
    return scanner.readPathReference();
  }
  if (c == '{') {
    return readDictionary(scanner);
  }
  // Numbers are tried before identifiers, so inf and nan become doubles rather than tokens.
  if (scanner.peekNumber()) {
    return scanner.readDouble("a value");
  }
  if (scanner.peekIdentifier()) {
    return Token{std::string(scanner.readIdentifier("a value"))};
  }
  // Only numbers are allowed in a tuple, and their count picks the type: "(1, 2, 3)" gives Vec3d
  // and "(1, 2,)" gives Vec2d. "()", "(1)" and five numbers fail, reported at the opening
  // parenthesis.
  if (c == '(') {
    const std::size_t begin = scanner.tokenOffset();
    std::vector<double> numbers;
    scanner.expect('(', "to open a tuple");
    while (!scanner.tryConsume(')')) {
      numbers.push_back(scanner.readDouble("a tuple component"));
      if (!scanner.tryConsume(',')) {
        scanner.expect(')', "to close a tuple");
        break;
      }
    }
    switch (numbers.size()) {
      case 2:
        return Vec2d{{numbers[0], numbers[1]}};
      case 3:
        return Vec3d{{numbers[0], numbers[1], numbers[2]}};
      case 4:
        return Vec4d{{numbers[0], numbers[1], numbers[2], numbers[3]}};
      default:
        // failAt does not return, so this case never falls out of the switch.
        scanner.failAt(
            begin, "a tuple of " + std::to_string(numbers.size()) + " numbers is not a value type");
    }
  }
  if (c == '[') {
    const std::size_t begin = scanner.tokenOffset();
    std::vector<Value> values;
    scanner.expect('[', "to open a list");
    // Each element is itself an untyped value, counted against the item budget and depth-guarded
    // through the recursive call.
    while (!scanner.tryConsume(']')) {
      checkProcessCancellation();
      scanner.countItem();
      values.push_back(readUntypedValue(scanner));
      if (!scanner.tryConsume(',')) {
        scanner.expect(']', "to close a list");
        break;
      }
    }
    // The list starts as an empty token vector, so "[]" yields an empty token array. Candidates
    // are tried in order: "[1, 2]" gives doubles, and "[1, \"a\"]" matches none and fails. So do
    // lists of dictionaries, of nested lists, or of tuples of different sizes.
    Value list = std::vector<Token>{};
    if (values.empty() || collectSame<double>(values, list) ||
        collectSame<std::string>(values, list) || collectSame<Token>(values, list) ||
        collectSame<Path>(values, list) || collectSame<AssetPath>(values, list) ||
        collectSame<Vec2d>(values, list) || collectSame<Vec3d>(values, list) ||
        collectSame<Vec4d>(values, list)) {
      return list;
    }
    scanner.failAt(begin, "a list must hold values of one type");
  }
  // fail does not return, so no value is needed after it.
  scanner.fail("expected a value");
}

}  // namespace orvanel::import::usd::detail
