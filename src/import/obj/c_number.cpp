#include "import/obj/c_number.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <string>

namespace orvanel::import::obj::detail {

std::optional<double> parseCNumber(std::string_view token) {
  bool negative = false;
  if (!token.empty() && (token.front() == '+' || token.front() == '-')) {
    negative = token.front() == '-';
    token.remove_prefix(1);
  }
  if (token.empty() || token.front() == '+' || token.front() == '-') {
    return std::nullopt;
  }
  std::chars_format format = std::chars_format::general;
  if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
    format = std::chars_format::hex;
    token.remove_prefix(2);
    if (token.front() == '+' || token.front() == '-') {
      return std::nullopt;
    }
  }
  double value = 0.0;
  const char* end = token.data() + token.size();
  const auto [stop, error] = std::from_chars(token.data(), end, value, format);
  if (stop != end || (error != std::errc() && error != std::errc::result_out_of_range)) {
    return std::nullopt;
  }
  if (error == std::errc::result_out_of_range) {
    // Still a number: as strtod does, overflow gives infinity and underflow zero. Only the
    // magnitude's side matters here, so read it with the C locale's strtod.
    const std::string copy(format == std::chars_format::hex ? "0x" + std::string(token)
                                                            : std::string(token));
    const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    value = ::strtod_l(copy.c_str(), nullptr, c);
    ::freelocale(c);
  }
  return negative ? -value : value;
}

}  // namespace orvanel::import::obj::detail
