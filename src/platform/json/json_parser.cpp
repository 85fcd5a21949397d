#include "platform/json/json_parser.h"

#include <cctype>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/json/json_error.h"
#include "platform/text/utf8.h"

namespace orvanel::json {
namespace {

// The deepest nesting of arrays and objects in `text`, counting only brackets outside strings.
// The scan stops as soon as the limit is passed. Malformed text is left to the parser.
bool nestingExceeds(std::string_view text, std::size_t maximumDepth) {
  std::size_t depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > maximumDepth)
          return true;
        break;
      case ']':
      case '}':
        if (depth > 0)
          --depth;
        break;
      default:
        break;
    }
  }
  return false;
}

// nlohmann prefixes its messages with "[json.exception.parse_error.101] "; users need only the
// sentence after it. The sentence quotes the bytes last read from the document, which need not be
// UTF-8: they are replaced so that the message can always be printed as UTF-8.
std::string parserMessage(const nlohmann::json::exception& error) {
  std::string message = error.what();
  if (!message.empty() && message.front() == '[') {
    const auto end = message.find("] ");
    if (end != std::string::npos)
      message.erase(0, end + 2);
  }
  return text::validUtf8(message);
}

}  // namespace

nlohmann::json parseJson(std::string_view text, std::size_t maximumByteCount,
                         std::size_t maximumDepth) {
  if (text.size() > maximumByteCount) {
    throw JsonError(JsonError::Kind::tooLarge,
                    "The JSON text is larger than " + std::to_string(maximumByteCount) + " bytes.");
  }
  if (nestingExceeds(text, maximumDepth)) {
    throw JsonError(JsonError::Kind::tooDeep,
                    "The JSON text nests arrays and objects deeper than " +
                        std::to_string(maximumDepth) + " levels.");
  }
  try {
    return nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/true,
                                 /*ignore_comments=*/false);
  } catch (const nlohmann::json::exception& error) {
    std::string message = parserMessage(error);
    if (!message.empty() && message.back() != '.')
      message += '.';
    message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
    throw JsonError(JsonError::Kind::malformed, message);
  }
}

}  // namespace orvanel::json
