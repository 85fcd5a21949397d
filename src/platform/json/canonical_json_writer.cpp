/*
 * Turns an nlohmann::json value into canonical text by a recursive walk: appendValue writes
 * scalars directly, checks the depth before opening an array or object, and indents each member
 * two spaces per level. appendString escapes ASCII and copies accepted UTF-8 sequences unchanged,
 * and appendNumber uses std::to_chars for shortest round-trip text. jsonNumberForFloat gives
 * callers doubles that print as a float's shortest text.
 */
#include "platform/json/canonical_json_writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "platform/json/json_error.h"
#include "platform/json/json_parser.h"
#include "platform/text/utf8.h"

namespace orvanel::json {
namespace {

void appendString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A byte of 0x80 or above starts a sequence that is copied whole when utf8SequenceLength
    // accepts it; otherwise only that byte is replaced and the scan moves on by one, so each
    // rejected byte yields one replacement character.
    if (c >= 0x80) {
      const std::size_t length = orvanel::text::utf8SequenceLength(text, i);
      if (length == 0) {
        out += orvanel::text::kReplacementCharacter;
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '/':
        out += "\\/";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0x0F];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
}

template <typename Number>
void appendNumber(std::string& out, Number number) {
  // 64 bytes exceed the longest shortest-form text to_chars makes for int64, uint64 or double, so
  // the result's error code is not checked.
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
  out.append(buffer.data(), result.ptr);
}

void appendIndent(std::string& out, std::size_t depth) {
  out.append(depth * 2, ' ');
}

void appendValue(std::string& out, const nlohmann::json& value, std::size_t depth) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::null:
      out += "null";
      return;
    case Type::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case Type::number_integer:
      appendNumber(out, value.get<std::int64_t>());
      return;
    case Type::number_unsigned:
      appendNumber(out, value.get<std::uint64_t>());
      return;
    case Type::number_float: {
      const double number = value.get<double>();
      if (!std::isfinite(number)) {
        throw JsonError(JsonError::Kind::notWritable,
                        "A non-finite number cannot be written as JSON.");
      }
      appendNumber(out, number);
      return;
    }
    case Type::string:
      appendString(out, value.get_ref<const std::string&>());
      return;
    case Type::array:
    case Type::object:
      break;
    case Type::binary:
    case Type::discarded:
      throw JsonError(JsonError::Kind::notWritable, "This value cannot be written as JSON.");
  }
  // Only arrays and objects reach this check; with the root at depth 0, containers at depths 0 to
  // 511 are written, 512 levels, the same count parseJson accepts by default.
  if (depth >= kMaximumNestingDepth) {
    throw JsonError(JsonError::Kind::tooDeep,
                    "The value nests arrays and objects too deeply to be written as JSON.");
  }
  const bool isObject = value.is_object();
  if (value.empty()) {
    out += isObject ? "{}" : "[]";
    return;
  }
  // Each member goes on its own line one level deeper and the closing bracket returns to this
  // level: {"a":[1]} becomes {, then two spaces and "a": [, then four spaces and 1, then two
  // spaces and ], then }.
  out += isObject ? "{\n" : "[\n";
  bool first = true;
  // nlohmann::json keeps object members in a std::map<std::string, ...>, whose order is the
  // byte order of the keys: iterating it writes them sorted.
  for (auto member = value.begin(); member != value.end(); ++member) {
    if (!first)
      out += ",\n";
    first = false;
    appendIndent(out, depth + 1);
    if (isObject) {
      appendString(out, member.key());
      out += ": ";
    }
    appendValue(out, member.value(), depth + 1);
  }
  out += '\n';
  appendIndent(out, depth);
  out += isObject ? '}' : ']';
}

}  // namespace

std::string writeCanonicalJson(const nlohmann::json& value) {
  std::string out;
  appendValue(out, value, 0);
  out += '\n';
  return out;
}

double jsonNumberForFloat(float value) {
  if (!std::isfinite(value))
    return static_cast<double>(value);
  // The float's shortest text, "0.1" for 0.1f, is parsed back as a double, giving 0.1 rather than
  // the float's exact value 0.100000001490116..., so the written text stays short.
  std::array<char, 32> buffer{};
  const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  double result = 0;
  std::from_chars(buffer.data(), written.ptr, result);
  return result;
}

}  // namespace orvanel::json
