#include "platform/text/c_locale_number_parsing.h"

#include <locale.h>
#include <stdlib.h>

#include <string>

namespace orvanel::text {
namespace {

// The C locale as a locale object, so conversions never see the process's LC_NUMERIC.
class CLocale {
 public:
  CLocale() : locale_(::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {}
  ~CLocale() {
    if (locale_ != static_cast<locale_t>(nullptr))
      ::freelocale(locale_);
  }
  CLocale(const CLocale&) = delete;
  CLocale& operator=(const CLocale&) = delete;

  locale_t get() const { return locale_; }

 private:
  locale_t locale_;
};

bool beginsWithSpace(std::string_view text) {
  // The C locale's isspace set: strto* would skip these, the whole-text rule refuses them.
  const char first = text.front();
  return first == ' ' || first == '\t' || first == '\n' || first == '\v' || first == '\f' ||
         first == '\r';
}

template <typename Number, typename Convert>
std::optional<Number> parseWholeText(std::string_view text, Convert convert) {
  if (text.empty() || beginsWithSpace(text))
    return std::nullopt;
  const CLocale locale;
  if (locale.get() == static_cast<locale_t>(nullptr))
    return std::nullopt;
  // The copy supplies the terminating NUL; an embedded NUL ends the conversion early and so
  // fails the whole-text test.
  const std::string terminated(text);
  char* end = nullptr;
  const Number value = convert(terminated.c_str(), &end, locale.get());
  if (end != terminated.c_str() + terminated.size())
    return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> parseCLocaleDouble(std::string_view text) {
  return parseWholeText<double>(text, ::strtod_l);
}

std::optional<float> parseCLocaleFloat(std::string_view text) {
  return parseWholeText<float>(text, ::strtof_l);
}

}  // namespace orvanel::text
