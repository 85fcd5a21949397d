#include "cli/c_locale_number_parsing.h"

#include <locale.h>
#include <stdlib.h>

#include <limits>
#include <string>

namespace orvanel {
namespace {

// The C locale as a locale object, so conversions never see the process's LC_NUMERIC.
class CLocale {
 public:
  CLocale() : locale_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {}
  ~CLocale() {
    if (locale_ != static_cast<locale_t>(nullptr)) {
      freelocale(locale_);
    }
  }
  CLocale(const CLocale&) = delete;
  CLocale& operator=(const CLocale&) = delete;

  locale_t get() const { return locale_; }

 private:
  locale_t locale_;
};

// White space as the C locale's isspace sees it: strto* would skip it, the whole-text rule refuses
// it.
bool beginsWithSpace(std::string_view text) {
  const char first = text.front();
  return first == ' ' || first == '\t' || first == '\n' || first == '\v' || first == '\f' ||
         first == '\r';
}

template <typename Number, typename Convert>
std::optional<Number> parseWholeText(std::string_view text, Convert convert) {
  if (text.empty() || beginsWithSpace(text)) {
    return std::nullopt;
  }
  const CLocale locale;
  if (locale.get() == static_cast<locale_t>(nullptr)) {
    return std::nullopt;
  }
  // A copy gives the terminating NUL that strto* needs; an embedded NUL ends the conversion early
  // and so fails the whole-text test.
  const std::string terminated(text);
  char* end = nullptr;
  const Number value = convert(terminated.c_str(), &end, locale.get());
  if (end != terminated.c_str() + terminated.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<std::int64_t> parseDecimalInteger(std::string_view text) {
  std::size_t index = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    index = 1;
  }
  if (index == text.size()) {
    return std::nullopt;
  }
  // Accumulate the magnitude as unsigned so that the most negative value fits.
  const std::uint64_t limit =
      negative ? static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1
               : static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  std::uint64_t magnitude = 0;
  for (; index < text.size(); ++index) {
    const char c = text[index];
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (magnitude > (limit - digit) / 10) {
      return std::nullopt;
    }
    magnitude = magnitude * 10 + digit;
  }
  if (negative) {
    return magnitude == limit ? std::numeric_limits<std::int64_t>::min()
                              : -static_cast<std::int64_t>(magnitude);
  }
  return static_cast<std::int64_t>(magnitude);
}

std::optional<float> parseCLocaleFloat(std::string_view text) {
  return parseWholeText<float>(text, strtof_l);
}

std::optional<double> parseCLocaleDouble(std::string_view text) {
  return parseWholeText<double>(text, strtod_l);
}

}  // namespace orvanel
