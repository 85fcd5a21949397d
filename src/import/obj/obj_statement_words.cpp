#include "import/obj/obj_statement_words.h"

#include <charconv>

namespace orvanel::import::obj::detail {

LineWords::LineWords(std::string_view line) {
  const char* const end = line.data() + line.size();
  const char* at = line.data();
  while (at != end) {
    while (at != end && isBlank(*at)) {
      ++at;
    }
    const char* start = at;
    while (at != end && !isBlank(*at)) {
      const auto c = static_cast<unsigned char>(*at);
      if (c < 0x20 || c == '\\' || c == 0x7f) {
        needsGeneralImporter();
      }
      ++at;
    }
    if (at != start) {
      if (count_ < kKept) {
        words_[count_] = std::string_view(start, static_cast<std::size_t>(at - start));
      }
      ++count_;
    }
  }
}

std::int32_t faceIndexNumber(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  const std::string_view digits = negative ? text.substr(1) : text;
  if (digits.empty() || digits.size() > 9 || digits.front() < '1' || digits.front() > '9') {
    needsGeneralImporter();
  }
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) {
    needsGeneralImporter();
  }
  return negative ? -value : value;
}

std::optional<std::size_t> faceIndexElement(std::int32_t number, std::size_t count) {
  const std::size_t value = number < 0
                                ? static_cast<std::size_t>(-static_cast<std::int64_t>(number))
                                : static_cast<std::size_t>(number);
  if (value == 0 || value > count) {
    return std::nullopt;
  }
  return number < 0 ? count - value : value - 1;
}

std::size_t resolvedIndex(std::int32_t number, std::size_t count) {
  const std::optional<std::size_t> element = faceIndexElement(number, count);
  if (!element) {
    needsGeneralImporter();
  }
  return *element;
}

}  // namespace orvanel::import::obj::detail
