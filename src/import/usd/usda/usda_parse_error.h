#pragma once

#include "platform/error/error.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace orvanel::import::usd::detail {

/// A USDA text that cannot be read: it is not USDA, or it breaks the grammar or a limit.
/// The description names the file, the problem and where it is:
/// Cannot read the USDA file "cube.usda": expected "=" after "points" at line 7, column 12.
/// Internal to the USD reader, which reports it as a UsdLoadError or as a layer left out.
class UsdaParseError : public Error {
 public:
  UsdaParseError(std::string identifier, std::size_t line, std::size_t column, std::string problem);

  const std::string& identifier() const noexcept { return identifier_; }
  std::size_t line() const noexcept { return line_; }
  std::size_t column() const noexcept { return column_; }
  const std::string& problem() const noexcept { return problem_; }

 private:
  std::string identifier_;
  std::size_t line_;
  std::size_t column_;
  std::string problem_;
};

}  // namespace orvanel::import::usd::detail
